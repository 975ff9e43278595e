// Loading plain files: the script at start-up and at a deferred reload, the sizes a load
// refuses, the fatal end that names the file, how DOS names find files in the game directory,
// and take_file_name.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/layout.h"
#include "engine/resources/file_loading.h"
#include "engine/statements/arguments.h"
#include "engine/statements/file_name.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = engine::layout::sb;
using engine::ExitStatus;

// The script of `code`, after .code and before END.
Bytes script_of(const std::string& code) {
  return assemble_script(".code\n" + code + "\nEND\n");
}

// Writes `name` into script_name and sets reload_countdown to 1: the next turn reads that file.
std::string reload(const std::string& name) {
  std::string out = "LET N = script_name\nBYTE_STORE N[0] = ";
  for (char c : name) out += std::to_string(int{c}) + ", ";
  return out + "0  ; the terminator\nLET reload_countdown = 1\n";
}

// A byte pattern that shows where a file's bytes went.
Bytes pattern(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

// "v, v, ..." for a .byte directive.
std::string byte_list(const Bytes& bytes) {
  std::string out;
  for (uint8_t b : bytes) out += (out.empty() ? "" : ", ") + std::to_string(b);
  return out;
}

std::string string_at(const ScriptRun& r, uint16_t offset) {
  std::string s;
  for (uint16_t p = offset; r.byte(p) != 0; ++p) s.push_back(static_cast<char>(r.byte(p)));
  return s;
}

// --- The script at start-up and at a reload -------------------------------------------------

TEST(ScriptLoading, AMissingScriptIsFatalAndNamedOnTheConsole) {
  EngineHarness h;
  h.options.command_tail = " NoThere.Scr";  // printed as given
  h.options.pc.initial_video_mode = 0x03;
  h.options.pc.shift_status = 0x1234;
  const ScriptRun r = h.run_existing();
  EXPECT_EQ(r.status, ExitStatus::file_error);
  EXPECT_EQ(r.console, "NoThere.Scr\r\n");
  EXPECT_NE(r.diagnostics.find("NoThere.Scr"), std::string::npos) << r.diagnostics;
  // Back to DOS with the machine as it was found.
  platform::Pc& pc = h.session().pc();
  EXPECT_EQ(pc.video_bios.current_mode(), 0x03);
  EXPECT_EQ(pc.bios_keyboard.shift_status(), 0x1234);
  EXPECT_TRUE(pc.dos.exit_code().has_value());
  EXPECT_EQ(pc.dos.open_files(), 0);
}

TEST(ScriptLoading, TheScriptFillsTheBufferAndLoadedSize) {
  EngineHarness h;
  const Bytes script =
      assemble_script(".byte " + byte_list(pattern(300)) + "\n.code\nLET A = 1\nEND\n");
  const ScriptRun r = h.run(script);
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('A'), 1);
  EXPECT_EQ(r.word(sb::loaded_size), script.size());
  EXPECT_EQ(Bytes(r.segment.begin(), r.segment.begin() + script.size()), script);
  EXPECT_EQ(string_at(r, sb::script_name), "start.scr");
}

TEST(ScriptLoading, AnEmptyFileLoadsNothing) {
  {
    // As the script named at start: the buffer keeps its zeros, which end the program at once.
    EngineHarness h;
    const ScriptRun r = h.run({});
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.word(sb::loaded_size), 0);
  }
  {
    // At a reload: the script stays in the buffer and runs on.
    EngineHarness h;
    h.add_file("empty.dat", {});
    const ScriptRun r = h.run(script_of(reload("empty.dat") + "LET A = 1"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), 1);
    EXPECT_EQ(r.word(sb::loaded_size), 0);
  }
}

TEST(ScriptLoading, AScriptMustFitTheBufferBelowTheStateBlock) {
  struct Case {
    size_t size;
    ExitStatus status;
  };
  for (const Case& c : {Case{57344, ExitStatus::ok}, Case{57345, ExitStatus::file_error},
                        Case{65535, ExitStatus::file_error}, Case{65536, ExitStatus::file_error},
                        Case{70000, ExitStatus::file_error}}) {
    SCOPED_TRACE(c.size);
    Bytes script = script_of("LET A = 1");
    script.resize(c.size, 0x00);
    EngineHarness h;
    const ScriptRun r = h.run(script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(h.session().pc().dos.open_files(), 0);
    if (c.status == ExitStatus::ok) {
      EXPECT_EQ(r.var('A'), 1);
      EXPECT_EQ(r.word(sb::loaded_size), c.size);
    } else {
      EXPECT_EQ(r.console, "start.scr\r\n");
      // Nothing of the file reached the state block.
      EXPECT_EQ(r.word(sb::vars), 0xE256);
    }
  }
}

TEST(ScriptLoading, AReloadOfAMissingFileIsFatal) {
  EngineHarness h;
  const ScriptRun r = h.run(script_of(reload("gone.scr") + "LET A = 1"));
  EXPECT_EQ(r.status, ExitStatus::file_error);
  EXPECT_EQ(r.console, "gone.scr\r\n");
  EXPECT_EQ(r.var('A'), 0);
}

// --- DOS names ------------------------------------------------------------------------------

// Names are looked up inside the game directory only, whatever the drive, separators or case.
TEST(FileNames, NamesResolveInsideTheGameDirectoryOnly) {
  TempDir root;
  const std::filesystem::path game = root / "game";
  root.write("game/START.SCR", script_of("LET A = 1"));
  root.write("game/sub/Deep.Scr", script_of("LET A = 2"));
  root.write("outside.scr", script_of("LET A = 3"));
  struct Case {
    std::string name;
    uint16_t a;  // 0: cannot be opened
  };
  const std::vector<Case> cases = {
      {"start.scr", 1},
      {"Start.Scr", 1},
      {"C:\\START.SCR", 1},
      {"c:start.scr", 1},
      {"\\start.scr", 1},
      {"sub\\deep.scr", 2},
      {"SUB/DEEP.SCR", 2},
      {"C:\\Sub\\dEEP.scr", 2},
      {"sub\\..\\start.scr", 1},
      {"..\\outside.scr", 0},
      {"sub\\..\\..\\outside.scr", 0},
      {"C:..\\outside.scr", 0},
      {"\\..\\outside.scr", 0},
      {"nosuch\\start.scr", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream console;
    std::ostringstream diagnostics;
    app::SessionOptions o;
    o.command_tail = " " + c.name;
    o.pc.dos.game_dir = game;
    o.console = &console;
    o.diagnostics = &diagnostics;
    o.keep_end_snapshot = true;
    o.max_turns = 1000;
    app::Session session(std::move(o));
    const ExitStatus status = session.run();
    if (c.a == 0) {
      EXPECT_EQ(status, ExitStatus::file_error);
      EXPECT_EQ(console.str(), c.name + "\r\n");
    } else {
      EXPECT_EQ(status, ExitStatus::ok) << diagnostics.str();
      ScriptRun r;
      r.segment = session.end_segment();
      EXPECT_EQ(r.var('A'), c.a);
    }
  }
}

// --- load_file on a session that has not started -------------------------------------------

class LoadFile : public ::testing::Test {
 protected:
  static app::SessionOptions options(const TempDir& dir, std::ostringstream& out) {
    app::SessionOptions o;
    o.pc.dos.game_dir = dir.path();
    o.console = &out;
    o.diagnostics = &out;
    return o;
  }

  LoadFile() : session(options(dir, out)) {
    const std::string name = "data.bin";
    for (size_t i = 0; i <= name.size(); ++i) {
      e.ds.set_byte(static_cast<uint16_t>(layout::file_name_buffer + i),
                    i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
  }

  // Loads data.bin into bank 1 at `offset`; the exit status when the load ends the program.
  std::optional<ExitStatus> load(size_t size, uint16_t offset) {
    dir.write("data.bin", pattern(size));
    try {
      engine::load_file(e, {layout::file_name_buffer, layout::data_segment},
                        {offset, layout::data_bank_segment});
    } catch (const engine::ProgramExit& exit) {
      return exit.status;
    }
    return std::nullopt;
  }

  TempDir dir;
  std::ostringstream out;
  app::Session session;
  engine::Engine& e = session.engine();
  platform::Memory& memory = session.pc().memory;
};

TEST_F(LoadFile, AFileOf65535BytesLoadsWhole) {
  EXPECT_EQ(load(65535, 0), std::nullopt) << out.str();
  EXPECT_EQ(e.ds.word(sb::loaded_size), 65535);
  const Bytes expected = pattern(65535);
  for (uint32_t i : {0u, 1u, 0x8000u, 0xFFFEu}) {
    EXPECT_EQ(memory.read8(layout::data_bank_segment, static_cast<uint16_t>(i)), expected[i]) << i;
  }
  EXPECT_EQ(session.pc().dos.open_files(), 0);
}

TEST_F(LoadFile, AFileOf65536BytesOrMoreIsRefused) {
  for (size_t size : {size_t{65536}, size_t{65537}, size_t{131072 + 10}}) {
    SCOPED_TRACE(size);
    out.str("");
    EXPECT_EQ(load(size, 0), ExitStatus::file_error);
    EXPECT_NE(out.str().find("data.bin\r\n"), std::string::npos) << out.str();
    // Not even the low 16 bits of it were read.
    EXPECT_EQ(memory.read8(layout::data_bank_segment, 0), 0);
    EXPECT_EQ(session.pc().dos.open_files(), 0);
  }
}

TEST_F(LoadFile, AFileMustFitBehindItsOffset) {
  EXPECT_EQ(load(0x1001, 0xF000), ExitStatus::file_error);
  EXPECT_EQ(memory.read8(layout::data_bank_segment, 0xF000), 0);
  EXPECT_EQ(load(0x1000, 0xF000), std::nullopt) << out.str();
  EXPECT_EQ(memory.read8(layout::data_bank_segment, 0xFFFF), pattern(0x1000)[0xFFF]);
  EXPECT_EQ(e.ds.word(sb::loaded_size), 0x1000);
}

// --- take_file_name -------------------------------------------------------------------------

class TakeFileName : public ::testing::Test {
 protected:
  TakeFileName() : session(quiet_options(out)) {
    // What earlier names left in the buffer and behind it.
    for (uint16_t i = 0; i < 40; ++i) e.ds.set_byte(layout::file_name_buffer + i, 0xEE);
  }

  void place(uint16_t at, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      e.ds.set_byte(static_cast<uint16_t>(at + i), bytes[i]);
    }
  }
  void place(uint16_t at, const std::string& text) {
    place(at, cat({Bytes(text.begin(), text.end()), {0x00}}));
  }

  // read_args on the list at `at`, then take_file_name into file_name_buffer.
  Bytes take(uint16_t at, const Bytes& list) {
    place(at, list);
    engine::read_args(e, at);
    engine::take_file_name(e, layout::file_name_buffer);
    Bytes name;
    for (uint16_t p = layout::file_name_buffer; e.ds.byte(p) != 0; ++p) {
      name.push_back(e.ds.byte(p));
    }
    return name;
  }

  static Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

  std::ostringstream out;
  app::Session session;
  engine::Engine& e = session.engine();
};

TEST_F(TakeFileName, ANumberIsTheOffsetOfAZeroTerminatedName) {
  place(sb::script_name, std::string("Game\\Part2.SCR"));
  EXPECT_EQ(take(0x1000, cat({num(0xE000), {0x03, 0x00}})), bytes("Game\\Part2.SCR"));
  place(0x5000, std::string("data/pic.DAT"));
  EXPECT_EQ(take(0x1000, cat({num(0x4000), num(0x1000), {0x20, 0x03, 0x00}})),
            bytes("data/pic.DAT"));
  // A number from a variable.
  e.ds.set_word(static_cast<uint16_t>(sb::vars + 2 * 14), 0x5000);  // N = 0x5000
  EXPECT_EQ(take(0x1000, {'N', 0x03, 0x00}), bytes("data/pic.DAT"));
}

TEST_F(TakeFileName, ATextIsCopiedByteForByte) {
  const Bytes name = {'P', 'i', 'c', 0x82, 0xA0, 0x93, '.', 'b', 'M'};
  EXPECT_EQ(take(0x1000, cat({{0x06}, name, {0x06, 0x02, 0x35, 0x03, 0x00}})), name);
  EXPECT_EQ(e.ds.byte(static_cast<uint16_t>(layout::file_name_buffer + name.size())), 0);
  // Only the first argument names the file.
  EXPECT_EQ(engine::arg_count(e), 2);
}

TEST_F(TakeFileName, ALongNameStopsAtTheEndOfTheBuffer) {
  const std::string long_name(40, 'x');
  place(0x5000, long_name);
  const std::vector<Bytes> lists = {
      cat({num(0x5000), {0x03, 0x00}}),
      cat({{0x06}, bytes(long_name), {0x06, 0x00}}),
  };
  for (const Bytes& list : lists) {
    for (uint16_t i = 0; i < 40; ++i) e.ds.set_byte(layout::file_name_buffer + i, 0xEE);
    EXPECT_EQ(take(0x1000, list), bytes(std::string(31, 'x')));
    for (uint16_t i = 32; i < 40; ++i) {
      EXPECT_EQ(e.ds.byte(layout::file_name_buffer + i), 0xEE) << i;
    }
  }
}

TEST_F(TakeFileName, ABlockOrNoArgumentGivesAnEmptyName) {
  EXPECT_EQ(take(0x1000, {0x01, 0x00, 0x00}), Bytes{});
  EXPECT_EQ(take(0x1000, {0x00}), Bytes{});
}

}  // namespace
}  // namespace velmo::test
