// `velmo run` as its users see it: the real binary, started as a process, judged by its exit
// status, what it prints and the dump files it leaves behind. Tests outside the project drive
// the command line the same way, so what is checked here is what they rely on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/png_writer.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"
#include "support/env_var.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
namespace layout = engine::layout;
namespace sb = engine::layout::sb;

constexpr size_t state_size = 3072;
constexpr size_t segment_size = 65536;
constexpr size_t planes_size = 512000;
constexpr size_t plane_size = 32000;

// ---- Script pieces ------------------------------------------------------------------------

Args join(std::initializer_list<Args> parts) {
  Args all;
  for (const Args& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A constant of 0 to 15.
uint8_t small(int n) {
  return static_cast<uint8_t>(0x30 + n);
}
uint8_t var(char v) {
  return static_cast<uint8_t>(v);
}

// LET v = n
Bytes let(char v, int n) {
  return {0x0C, var(v), small(n), 0x03};
}
// LET v = v + 1
Bytes increment(char v) {
  return {0x0C, var(v), var(v), small(1), 0x20, 0x03};
}
// LET v = RANDOM(15)
Bytes draw(char v) {
  return {0x0C, var(v), 0x2F, small(15), 0x03};
}
// WORD_STORE @ [i] = n: @ starts out pointing at the system words of the state block.
Bytes set_system_word(uint16_t field, int n) {
  return {0x0D, var('@'), small((field - sb::system_words) / 2), 0x03, small(n), 0x03};
}
// WHILE 1 { body }
Bytes forever(const Bytes& body) {
  return cat({{0x1B, 0x00, small(1), 0x03, 0x01}, body, {0x00}});
}
// A one-byte text run of one character.
Bytes text(char c) {
  return {0x06, static_cast<uint8_t>(c), 0x06};
}

// Each character waits text_delay: a delay of 4 is 4 / 4 + 1 = 2 ticks.
constexpr int two_ticks = 4;
Bytes waiting_forever(const Bytes& body = {}) {
  return cat({set_system_word(sb::text_delay, two_ticks), forever(cat({body, text('x')}))});
}

// DEFPROC 0 { CALLPROC 0 } then CALLPROC 0: a procedure that calls itself without end.
Bytes endless_recursion() {
  return {0x12, small(0), 0x02, 0x01, 0x13, small(0), 0x00, 0x13, small(0), 0x00};
}

uint16_t word_at(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
// Variable v (A to Z) in a state block dump.
uint16_t state_var(const Bytes& state, char v) {
  return word_at(state, sb::vars - layout::state_block + 2u * static_cast<unsigned>(v - 'A' + 1));
}
uint16_t state_word(const Bytes& state, uint16_t field) {
  return word_at(state, field - layout::state_block);
}
// The running script's name, at the start of the state block.
std::string script_name(const Bytes& state) {
  const auto end = std::find(state.begin(), state.begin() + 32, uint8_t{0});
  return {state.begin(), end};
}

// ---- The fixture ----------------------------------------------------------------------------

class RunCommand : public ::testing::Test {
 protected:
  // A game directory, a directory for dumps and events, and an unrelated working directory.
  TempDir game;
  TempDir out;
  TempDir elsewhere;

  void script(const Bytes& code, const std::string& name = "start.scr") const {
    game.write(name, make_script(code));
  }
  std::string file(const std::string& name) const { return (out / name).string(); }
  // Writes the events file, one event a line; returns its name.
  std::string events(std::initializer_list<std::string> lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    out.write("run.events", text);
    return file("run.events");
  }

  // velmo run --headless --game-dir GAME [extra] [words]
  Outcome run(const Args& extra, const Args& words = {"start.scr"}) const {
    Args args{"run", "--headless", "--game-dir", game.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), words.begin(), words.end());
    return velmo(args, elsewhere.path());
  }

  // The usual four dumps, into out/.
  Args all_dumps() const {
    return {"--dump-state",  file("state"),  "--dump-segment", file("segment"),
            "--dump-planes", file("planes"), "--dump-screen",  file("screen.png")};
  }
};

// ---- Exit statuses --------------------------------------------------------------------------

// The code of a script assembled from `source`, without its header.
Bytes code_of(const std::string& source) {
  const Bytes file = assemble_script(".code\n" + source + "\nEND\n");
  return file.size() < 258 ? Bytes{} : Bytes(file.begin() + 258, file.end());
}

TEST_F(RunCommand, ExitStatusTellsHowTheRunEnded) {
  struct Case {
    const char* what;
    std::optional<Bytes> code;  // none: no script file at all
    Args args;                  // after `run --headless --game-dir GAME`
    int status;
    const char* on_stdout;
    const char* on_stderr;
  };
  const std::vector<Case> cases = {
      {"the script ends", cat({let('A', 1), {0x00}}), {"start.scr"}, 0, "", ""},
      {"the script is missing", std::nullopt, {"absent.scr"}, 1, "", "absent.scr"},
      {"the turn limit", forever({}), {"--max-steps", "500", "start.scr"}, 3, "", ""},
      {"the tick limit", waiting_forever(), {"--max-ticks", "30", "start.scr"}, 3, "", ""},
      {"the drawing limit",
       code_of("TRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 0, 0"),
       {"--max-work", "300000", "start.scr"},
       3,
       "",
       "drawing limit of 300000"},
      {"an invalid statement byte", cat({let('A', 1), {0x05}}), {"start.scr"}, 4, "", "start.scr"},
      {"blocks nest too deep", endless_recursion(), {"start.scr"}, 4, "", "start.scr"},
      {"no expanded memory",
       Bytes{0x00},
       {"--ems-pages", "3", "start.scr"},
       5,
       "EMS error",
       "EMS error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(game / "start.scr");
    if (c.code) script(*c.code);
    const Outcome r = run(c.args, {});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.on_stdout), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.on_stderr), std::string::npos) << r.err;
  }
}

// SDL and the libraries it pulls in are the window's alone: a headless run loads none of them,
// as the dynamic loader's own account of the libraries it looks up shows.
// The file names of the libraries the dynamic loader reported opening (LD_DEBUG=libs:
// "file=NAME [0];  needed by ...", the name as asked for or as found).
std::vector<std::string> loaded_libraries(const std::string& loader_log) {
  std::vector<std::string> names;
  std::istringstream lines(loader_log);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("file=");
    if (at == std::string::npos) continue;
    const size_t end = line.find_first_of(" [", at);
    names.push_back(fs::path(line.substr(at + 5, end - at - 5)).filename());
  }
  return names;
}

bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// Every shared library is opened, mapped and relocated by each start, so those that only some
// commands need (the window's, the synthesizer's, gettext's) are loaded when those commands
// run, and the rest are linked in: a headless start loads the C library's own only.
TEST_F(RunCommand, AHeadlessRunLoadsNoLibraryOfTheWindow) {
  script(cat({let('A', 1), {0x00}}));
  const EnvVar debug("LD_DEBUG", "libs");
  const Outcome r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> loaded = loaded_libraries(r.err);
  ASSERT_NE(std::find(loaded.begin(), loaded.end(), "libc.so.6"), loaded.end())
      << "no loader account: " << r.err;
  std::vector<std::string> not_wanted = {"libSDL2", "libvelmo_window", "libfluidsynth",
                                         "libgettextpo", "libunistring"};
  // Linked in, except in the sanitizer build, whose runtime wants the shared ones.
  if (!sanitized_build()) {
    not_wanted.insert(not_wanted.end(),
                      {"libstdc++", "libgcc_s", "libpng", "libfreetype", "libz", "libbrotli"});
  }
  for (const std::string& name : loaded) {
    for (const std::string& prefix : not_wanted) {
      EXPECT_FALSE(name.starts_with(prefix)) << name << " is loaded by a headless start";
    }
  }
}

// The music of a headless run: one tick's share of the sample rate at each tick of the virtual
// clock (--tick-hz ticks a second), the same bytes every run. The driver plays nothing here, so
// it is silence of the run's length.
TEST_F(RunCommand, AudioDumpFollowsTheVirtualClock) {
  script(waiting_forever());
  struct Case {
    const char* hz;
    size_t frames;  // in 30 ticks
  };
  for (const Case& c : {Case{"60", 30 * 735}, Case{"70", 18900}, Case{"1000", 1323}}) {
    SCOPED_TRACE(c.hz);
    const Outcome r = run({"--max-ticks", "30", "--tick-hz", c.hz, "--audio-dump", file("a.wav")});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.find("music"), std::string::npos) << r.err;
    const Bytes first = read_bytes(file("a.wav"));
    ASSERT_EQ(first.size(), 44 + 4 * c.frames);
    EXPECT_TRUE(std::all_of(first.begin() + 44, first.end(), [](uint8_t b) { return b == 0; }));
    run({"--max-ticks", "30", "--tick-hz", c.hz, "--audio-dump", file("b.wav")});
    EXPECT_EQ(read_bytes(file("b.wav")), first);
  }
}

// Without its SoundFont the game plays on, silent, and says so once.
TEST_F(RunCommand, AMissingSoundFontLeavesTheRunSilent) {
  script(waiting_forever());
  const Outcome r = run(
      {"--max-ticks", "10", "--soundfont", file("none.sf2"), "--audio-dump", file("music.wav")});
  EXPECT_EQ(r.status, 3) << r.err;
  const size_t said = r.err.find("none.sf2");
  ASSERT_NE(said, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("none.sf2", said + 1), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("silence"), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(file("music.wav")).size(), 44u + 4 * 10 * 735);
}

TEST_F(RunCommand, ScriptFaultNamesTheOffsetOfTheBadByte) {
  // LET takes four bytes, so the bad byte is the fifth byte of code.
  script(cat({let('A', 1), {0x05}}));
  const Outcome r = run({});
  ASSERT_EQ(r.status, 4) << r.err;
  const unsigned at = code_start() + 4u;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", at);
  const bool named =
      r.err.find(hex) != std::string::npos || r.err.find(std::to_string(at)) != std::string::npos;
  EXPECT_TRUE(named) << "offset " << at << " is not in: " << r.err;
}

TEST_F(RunCommand, TickLimitStopsTheClockAtThatTick) {
  // Each pass adds one to A, then waits two ticks: pass n ends at tick 2n.
  script(waiting_forever(increment('A')));
  const std::string list = events(
      {"30 dump-state " + file("at-limit.state"), "31 dump-state " + file("past-limit.state")});
  const Outcome r = run({"--max-ticks", "30", "--events", list, "--dump-state", file("state")});
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(state_var(read_bytes(file("at-limit.state")), 'A'), 15);
  EXPECT_FALSE(fs::exists(file("past-limit.state"))) << "the clock ran past the limit";
  // Pass 16 starts without time passing; its first wait finds the limit.
  EXPECT_EQ(state_var(read_bytes(file("state")), 'A'), 16);
}

TEST_F(RunCommand, ABusyLoopStillReachesTheTickLimit) {
  // WHILE 1 { } never waits; only the floor of --turns-per-tick moves the clock. Which limit
  // ended the run tells at which turn the ticks came.
  script(forever({}));
  struct Case {
    const char* what;
    Args args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a tick every 10 turns", {"--max-ticks", "3600", "--turns-per-tick", "10"}, "tick limit"},
      // A tick at turn 100,000 would be past --max-ticks 0.
      {"the default, 100000", {"--max-ticks", "0", "--max-steps", "150000"}, "tick limit"},
      {"the default, not sooner", {"--max-ticks", "0", "--max-steps", "99999"}, "turns"},
      // Read as octal, 010 would bring the second tick at turn 16.
      {"a leading zero is decimal",
       {"--max-ticks", "1", "--turns-per-tick", "010", "--max-steps", "18"},
       "turns"},
      {"0 never ticks",
       {"--max-ticks", "0", "--turns-per-tick", "0", "--max-steps", "300000"},
       "turns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(RunCommand, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
  script({0x00});
  out.write("bad.events", "5 jump\n");
  out.write("plain-file", "not a directory");
  const std::string long_name(29, 'a');
  struct Case {
    const char* what;
    Args args;         // after `run --headless --game-dir GAME`
    const char* says;  // on standard error
  };
  const std::vector<Case> cases = {
      {"--tail with words", {"--tail", " start.scr", "start.scr"}, "--tail"},
      {"an unknown option", {"--frobnicate", "start.scr"}, "--frobnicate"},
      {"more than three words", {"start.scr", "E", "D", "X"}, "SCRIPT"},
      {"a missing events file", {"--events", file("none.events"), "start.scr"}, "none.events"},
      {"a bad line in the events file", {"--events", file("bad.events"), "start.scr"}, "jump"},
      {"a turn limit that is no number", {"--max-steps", "many", "start.scr"}, "--max-steps"},
      {"a negative turn limit", {"--max-steps", "-1", "start.scr"}, "--max-steps"},
      {"a negative tick limit", {"--max-ticks", "-5", "start.scr"}, "--max-ticks"},
      {"a tick limit in hex", {"--max-ticks", "0x10", "start.scr"}, "decimal"},
      {"more pages than expanded memory has", {"--ems-pages", "2049", "start.scr"}, "2048"},
      {"pages that would take a gigabyte", {"--ems-pages", "65535", "start.scr"}, "--ems-pages"},
      {"an archive key that is no hex", {"--archive-key", "G1", "start.scr"}, "hex"},
      {"an archive key of three digits", {"--archive-key", "100", "start.scr"}, "hex"},
      {"a script name too long for the tail", {long_name}, "28"},
      {"a script name with a space", {"my game.scr"}, "space"},
      {"a word with a space", {"start.scr", "E D"}, "space"},
      {"a script path ending in a slash", {(game / "").string()}, "no file"},
      {"a save directory that does not exist",
       {"--save-dir", file("nowhere"), "start.scr"},
       "does not exist"},
      {"a save directory that is a file",
       {"--save-dir", file("plain-file"), "start.scr"},
       "is no directory"},
      // Options of parts that come later are refused, not ignored.
      // The window's options are refused in a headless run, and bad values anywhere.
      {"a window scale headless", {"--scale", "3", "start.scr"}, "drop --headless"},
      {"a window filled headless", {"--scale", "fit", "start.scr"}, "drop --headless"},
      {"a scale neither a factor nor fit", {"--scale", "fill", "start.scr"}, "1 to 16 or fit"},
      {"full screen headless", {"--fullscreen", "start.scr"}, "drop --headless"},
      {"a recording headless", {"--record", file("rec.events"), "start.scr"}, "drop --headless"},
      {"a reveal time headless", {"--reveal-ms", "500", "start.scr"}, "drop --headless"},
      {"a reveal time past a minute", {"--reveal-ms", "60001", "start.scr"}, "--reveal-ms"},
      {"an auto pace headless", {"--auto-ms-per-char", "80", "start.scr"}, "drop --headless"},
      {"an auto pace past ten seconds",
       {"--auto-ms-per-char", "10001", "start.scr"},
       "--auto-ms-per-char"},
      {"no ticks a second", {"--tick-hz", "0", "start.scr"}, "--tick-hz"},
      {"a volume past 100", {"--volume", "101", "start.scr"}, "--volume"},
      {"a scale of 0", {"--scale", "0", "start.scr"}, "--scale"},
      {"a scale past 16", {"--scale", "17", "start.scr"}, "--scale"},
      {"negative turns a tick", {"--turns-per-tick", "-1", "start.scr"}, "--turns-per-tick"},
      {"turns a tick in hex", {"--turns-per-tick", "0x10", "start.scr"}, "decimal"},
      {"turns a tick past 64 bits",
       {"--turns-per-tick", "99999999999999999999", "start.scr"},
       "--turns-per-tick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run(c.args, {});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // The headless limits and schedule are refused for the window before any window opens, so
  // these need no display.
  const std::vector<Case> window_cases = {
      {"an events file", {"--events", file("bad.events")}, "--headless"},
      {"a tick limit", {"--max-ticks", "5"}, "--headless"},
      {"a turn limit", {"--max-steps", "5"}, "--headless"},
      {"an audio dump", {"--audio-dump", file("music.wav")}, "--headless"},
  };
  for (const Case& c : window_cases) {
    SCOPED_TRACE(c.what);
    Args args{"run", "--game-dir", game.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.emplace_back("start.scr");
    const Outcome r = velmo(args, elsewhere.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(RunCommand, NumbersAreDecimalWhateverTheirLeadingZeros) {
  // Each pass adds one to A and waits two ticks: a limit of ten ticks leaves A at 6, where a
  // limit read as octal 010 would leave it at 5.
  script(waiting_forever(increment('A')));
  for (const char* limit : {"10", "010", "0010"}) {
    SCOPED_TRACE(limit);
    const Outcome r = run({"--max-ticks", limit, "--dump-state", file("state")});
    ASSERT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(state_var(read_bytes(file("state")), 'A'), 6);
  }
  const Outcome most = run({"--ems-pages", "2048", "--max-ticks", "1"});
  EXPECT_EQ(most.status, 3) << most.err;
}

TEST_F(RunCommand, GameDirectoryThatIsNoDirectorySaysSo) {
  out.write("plain-file", "not a directory");
  struct Case {
    const char* what;
    std::string dir;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a file", file("plain-file"), "is no directory"},
      {"nothing", file("nowhere"), "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = velmo({"run", "--headless", "--game-dir", c.dir, "start.scr"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.dir), std::string::npos) << r.err;
  }
}

TEST_F(RunCommand, MissingScriptNamesTheGameDirectory) {
  const Outcome r = run({}, {"absent.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("absent.scr"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(game.path().string()), std::string::npos) << r.err;
}

TEST_F(RunCommand, ScriptShorterThanItsHeaderRunsWithAWarning) {
  // A zero code_offset: the run starts at the file's own first byte, 0x00, and ends.
  game.write("start.scr", Bytes{0x00, 0x00, 0x00, 0x00});
  const Outcome r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("4 bytes"), std::string::npos) << r.err;
  // A whole header gives no warning.
  script({0x00});
  EXPECT_EQ(run({}).err, "");
}

TEST_F(RunCommand, MessagesShowOutsideInputEscapedAndCut) {
  script({0x00});
  struct Case {
    const char* what;
    std::string line;  // of the events file
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"an escape sequence", "5 \x1B[2Jjump", "\\x1B[2Jjump"},
      {"a zero byte", std::string("5 ju\0mp", 7), "ju\\0mp"},
      {"a 5 MB field", "5 " + std::string(5'000'000, 'z'), "(5000000 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out.write("odd.events", c.line + "\n");
    const Outcome r = run({"--events", file("odd.events")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err.substr(0, 500);
    EXPECT_EQ(r.err.find_first_of(std::string("\x1B\0", 2)), std::string::npos);
    EXPECT_LT(r.err.size(), 1000u);
  }
  // A script name from the command line, in the engine's message and in ours.
  const Outcome r = run({}, {"\x1B]0;x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\\x1B]0;x"), std::string::npos) << r.err;
}

TEST_F(RunCommand, AsmAndDisasmCannotReadADirectory) {
  for (const char* command : {"asm", "disasm"}) {
    SCOPED_TRACE(command);
    const Outcome r = velmo({command, game.path().string(), "-o", file("result")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file("result")));
  }
}

TEST_F(RunCommand, AsmWarningsNameTheirPlaceAndStillWriteTheScript) {
  game.write("lib/menu.vsi", "LET M = text_delay\n");
  game.write("start.vs", ".code\n.include \"lib/menu.vsi\"\nWAIT 1\n");
  const Outcome r = velmo({"asm", (game.path() / "start.vs").string(), "-o", file("s.scr")});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string start = (game.path() / "start.vs").string();
  EXPECT_EQ(r.err, (game.path() / "lib/menu.vsi").string() +
                       ":1:9: warning: 'text_delay' is the offset of a system place, not its "
                       "contents; write sys(text_delay) to read it, or (text_delay) to mean the "
                       "offset (included from " +
                       start + ":2)\n" + start +
                       ":4:1: warning: the script has no END after its code: the engine reads on "
                       "past the last statement\n");
  EXPECT_TRUE(fs::exists(file("s.scr")));
}

TEST_F(RunCommand, AsmAndDisasmSayWhyTheOutputCannotBeWritten) {
  game.write("start.vs", ".code\nEND\n");
  ASSERT_EQ(velmo({"asm", (game.path() / "start.vs").string(), "-o", file("s.scr")}).status, 0);
  struct Case {
    std::string output;
    const char* reason;
  };
  const Case cases[] = {
      {file("missing/s.out"), "No such file or directory"},
      {game.path().string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    for (const std::string& input : {(game.path() / "start.vs").string(), file("s.scr")}) {
      const char* command = input == file("s.scr") ? "disasm" : "asm";
      SCOPED_TRACE(std::string(command) + " -o " + c.output);
      const Outcome r = velmo({command, input, "-o", c.output});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "velmo: cannot write \"" + c.output + "\": " + c.reason + "\n");
    }
  }
}

TEST_F(RunCommand, AsmReadsIncludesBesideTheSourceAndPlacesErrorsInThem) {
  game.write("lib/menu.vsi", "LET M = 1\nLET = 2\n");
  game.write("start.vs", ".code\n.include \"lib/menu.vsi\"\nEND\n");
  const Outcome bad = velmo({"asm", (game.path() / "start.vs").string(), "-o", file("s.scr")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("menu.vsi:2:"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find(" (included from " + (game.path() / "start.vs").string() + ":2)\n"),
            std::string::npos)
      << bad.err;
  EXPECT_FALSE(fs::exists(file("s.scr")));
  game.write("lib/menu.vsi", "LET M = 1\n");
  const Outcome good = velmo({"asm", (game.path() / "start.vs").string(), "-o", file("s.scr")});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(fs::exists(file("s.scr")));
}

TEST_F(RunCommand, BadEventLineIsReportedWithItsPlace) {
  script({0x00});
  const std::string list = events({"# fine", "3 quit", "5 jump"});
  const Outcome r = run({"--events", list});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("run.events:3"), std::string::npos) << r.err;
}

TEST_F(RunCommand, HelpExitsWithZero) {
  for (const Args& args : {Args{"--help"}, {"run", "--help"}, {"run", "-h"}}) {
    SCOPED_TRACE(args.back() + (args.size() > 1 ? " after run" : ""));
    const Outcome r = velmo(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("run"), std::string::npos) << r.out;
  }
  const std::string run_help = velmo({"run", "--help"}).out;
  EXPECT_NE(run_help.find("--max-ticks"), std::string::npos);
  // The demo is what `run` plays without a script: said there, not in the list of commands.
  EXPECT_NE(run_help.find("bundled demo game, Starlight"), std::string::npos) << run_help;
  EXPECT_EQ(velmo({"--help"}).out.find("Starlight"), std::string::npos);
}

// With no display SDL would play in a driver that shows nothing, and a game waiting for a key
// would wait for ever: the player says there is no display, unless the user asked for that
// driver by name.
TEST_F(RunCommand, WithoutADisplayTheWindowSaysSoUnlessAnUnseenDriverIsAskedFor) {
  const EnvVar no_x("DISPLAY", nullptr);
  const EnvVar no_wayland("WAYLAND_DISPLAY", nullptr);
  game.write("key.scr", assemble_script(read_text(std::string(VELMO_TEST_DIR) +
                                                  "/app/no_display_wait_key.vs")));
  game.write("end.scr", assemble_script(".code\nEND\n"));
  const Args window{"run", "--game-dir", game.path().string()};
  {
    const EnvVar none("SDL_VIDEODRIVER", nullptr);
    Args args = window;
    args.emplace_back("key.scr");
    const Outcome r = velmo(args, elsewhere.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  }
  {
    const EnvVar asked("SDL_VIDEODRIVER", "offscreen");
    // SDL's video libraries keep their allocations until the process ends, as in the window
    // tests: not this program's leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string no_leaks =
        (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "detect_leaks=0";
    const EnvVar keep_allocations("ASAN_OPTIONS", no_leaks.c_str());
    Args args = window;
    args.emplace_back("end.scr");
    const Outcome r = velmo(args, elsewhere.path());
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// ---- Dumps ----------------------------------------------------------------------------------

TEST_F(RunCommand, DumpsHoldTheMachineAsTheScriptLeftIt) {
  // The data bank's offsets run on through the music bank into the plane buffers, as the old
  // memory map had them: offset D000h of bank 1 is the first byte of page 1, plane 0.
  const Bytes store_in_page_1 = {0x0E, var('Z'), 0x09, 13 << 2, 0,        0,
                                 0x03, small(7), 0x03, 0x02,    small(8), 0x03};
  const Bytes code =
      cat({let('A', 5), set_system_word(sb::bank_select, 1), store_in_page_1, {0x00}});
  script(code);
  const Outcome r = run(all_dumps());
  ASSERT_EQ(r.status, 0) << r.err;

  const Bytes state = read_bytes(file("state"));
  ASSERT_EQ(state.size(), state_size);
  EXPECT_EQ(word_at(state, sb::vars - layout::state_block), sb::system_words);  // @, untouched
  EXPECT_EQ(state_var(state, 'A'), 5);
  EXPECT_EQ(state_word(state, sb::bank_select), 1);

  const Bytes segment = read_bytes(file("segment"));
  ASSERT_EQ(segment.size(), segment_size);
  const Bytes file_bytes = make_script(code);
  EXPECT_TRUE(std::equal(file_bytes.begin(), file_bytes.end(), segment.begin()))
      << "the script buffer does not start with the script";
  EXPECT_TRUE(std::equal(state.begin(), state.end(), segment.begin() + layout::state_block))
      << "the state block dump is not the state block of the segment";

  const Bytes planes = read_bytes(file("planes"));
  ASSERT_EQ(planes.size(), planes_size);
  EXPECT_EQ(planes[4 * plane_size], 7);
  EXPECT_EQ(planes[4 * plane_size + 1], 8);
  EXPECT_EQ(std::count(planes.begin(), planes.end(), 0), planes_size - 2);

  // Nothing was drawn: the whole screen shows colour 0, black in the start-up palette.
  const host::PngImage screen = host::read_png(file("screen.png"));
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(screen.height, 480);
  ASSERT_EQ(screen.pixels.size(), 640u * 480u);
  EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), 0u), 640 * 480);
}

TEST_F(RunCommand, DumpsAreWrittenAtEveryEnd) {
  struct Case {
    const char* what;
    std::optional<Bytes> code;
    Args extra;
    int status;
    bool script_ran;  // the script set A = 9 before the end
  };
  const Bytes a9 = let('A', 9);
  const std::string quit = events({"3 quit"});
  const std::vector<Case> cases = {
      {"the script ends", cat({a9, {0x00}}), {}, 0, true},
      {"a script fault", cat({a9, {0x05}}), {}, 4, true},
      {"the turn limit", cat({a9, forever({})}), {"--max-steps", "50"}, 3, true},
      {"the tick limit", cat({a9, waiting_forever()}), {"--max-ticks", "7"}, 3, true},
      {"a quit event", cat({a9, waiting_forever()}), {"--events", quit}, 0, true},
      {"a missing script", std::nullopt, {}, 1, false},
      {"no expanded memory", cat({a9, {0x00}}), {"--ems-pages", "2"}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(game / "start.scr");
    for (const char* name : {"state", "segment", "planes", "screen.png"}) fs::remove(out / name);
    if (c.code) script(*c.code);
    const Outcome r = run(join({c.extra, all_dumps()}));
    EXPECT_EQ(r.status, c.status) << r.err;

    const Bytes state = read_bytes(file("state"));
    ASSERT_EQ(state.size(), state_size);
    EXPECT_EQ(state_var(state, 'A'), c.script_ran ? 9 : 0);
    EXPECT_EQ(fs::file_size(file("segment")), segment_size);
    EXPECT_EQ(fs::file_size(file("planes")), planes_size);
    const host::PngImage screen = host::read_png(file("screen.png"));
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
  }
}

TEST_F(RunCommand, MusicLogIsEmptyWhileNothingCallsTheDriver) {
  script(cat({let('A', 1), {0x00}}));
  const Outcome r = run({"--music-log", file("music.log")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(file("music.log")));
  EXPECT_EQ(fs::file_size(file("music.log")), 0u);
}

TEST_F(RunCommand, ArchivesPackedWithAKeyRunWithThatKeyAndTheEOption) {
  script(cat({let('A', 3), {0x00}}), "src.scr");
  const Outcome packed = velmo({"archive", "pack", "--key", "A5", (game / "velm0.dat").string(),
                                (game / "src.scr").string()});
  ASSERT_EQ(packed.status, 0) << packed.err;
  fs::remove(game / "src.scr");
  const Outcome listed = velmo({"archive", "list", "--key", "0xa5", (game / "velm0.dat").string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("SRC.SCR"), std::string::npos) << listed.out;

  const Outcome r =
      run({"--archive-key", "a5", "--dump-segment", file("segment")}, {"src.scr", "E"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes segment = read_bytes(file("segment"));
  ASSERT_EQ(segment.size(), segment_size);
  EXPECT_EQ(segment[layout::sb::vars + 2], 3);
  // Under the default key the archive's first name is another name: the script is not found.
  const Outcome wrong = run({}, {"src.scr", "E"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("neither open archive"), std::string::npos) << wrong.err;
}

// ---- Events ---------------------------------------------------------------------------------

TEST_F(RunCommand, EventsDumpAndQuitAtTheirTicks) {
  // Each pass adds one to A, then waits two ticks: A is n at tick 2n.
  script(waiting_forever(increment('A')));
  const std::string list = events({
      "# a comment line",
      "4 dump-state " + file("early.state"),
      "6 screenshot " + file("shot.png") + "   # a trailing comment",
      "10 dump-state " + file("before.state"),
      "10 quit",
      "10 dump-state " + file("after.state"),
  });
  const Outcome r = run(join({{"--events", list}, all_dumps()}));
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(state_var(read_bytes(file("early.state")), 'A'), 2);
  EXPECT_EQ(state_var(read_bytes(file("before.state")), 'A'), 5);
  EXPECT_EQ(state_var(read_bytes(file("state")), 'A'), 5);
  // Events of one tick go in file order; once quit is taken, no later event is.
  EXPECT_FALSE(fs::exists(file("after.state")));
  const host::PngImage shot = host::read_png(file("shot.png"));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
}

TEST_F(RunCommand, KeyAndMouseEventsReachTheEngine) {
  script(waiting_forever());
  const std::string list = events({
      "2 mouse 100 200",
      "2 key up down",
      "3 key scan:1D down",  // ctrl, as raw bytes
      "4 press enter",       // down at 4, up at 6
      "5 quit",
  });
  struct Case {
    const char* what;
    Args extra;
    uint16_t x, y;  // the pointer position in the state block
  };
  const std::vector<Case> cases = {
      {"with a mouse driver", {}, 100, 200 - 40},
      // The engine's own fallback answers: the pointer stays where start-up put it.
      {"without a mouse driver", {"--no-mouse"}, 639, 439 - 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run(join({{"--events", list}, all_dumps(), c.extra}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes segment = read_bytes(file("segment"));
    ASSERT_EQ(segment.size(), segment_size);
    constexpr uint8_t up = 0x01, confirm = 0x10, ctrl = 0x40;
    EXPECT_EQ(segment[layout::key_state], up | ctrl | confirm);
    EXPECT_EQ(word_at(segment, sb::pointer_x), c.x);
    EXPECT_EQ(word_at(segment, sb::pointer_y), c.y);
  }
}

// ---- The game directory and the command tail -----------------------------------------------

TEST_F(RunCommand, ScriptWithASlashSetsTheGameDirectory) {
  // A decoy of the same name in --game-dir must not be the one that runs.
  script(let('A', 1), "intro.scr");
  elsewhere.write("game/intro.scr", make_script(cat({let('A', 5), {0x00}})));
  struct Case {
    const char* what;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"an absolute path", (elsewhere / "game/intro.scr").string()},
      {"a path relative to the working directory", "game/intro.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run({"--dump-state", file("state")}, {c.script});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes state = read_bytes(file("state"));
    EXPECT_EQ(state_var(state, 'A'), 5);
    // Word 1 of the tail, and so the running script's name, is the file name alone.
    EXPECT_EQ(script_name(state), "intro.scr");
  }
}

TEST_F(RunCommand, CommandTailGivesTheOptionWords) {
  script({0x00});
  // Word 2 E or H sets option_he_flag (E also the archive switch); a word 3 other than D
  // sets option_d_flag.
  struct Case {
    const char* what;
    Args args;
    uint8_t he, archive, d;
  };
  const std::vector<Case> cases = {
      {"the script alone", {"start.scr"}, 0x00, 0x00, 0xFF},
      {"words E", {"start.scr", "E"}, 0xFF, 0xFF, 0xFF},
      {"words H D", {"start.scr", "H", "D"}, 0xFF, 0x00, 0x00},
      {"tail with one space", {"--tail", " start.scr E"}, 0xFF, 0xFF, 0xFF},
      // Two spaces make word 2 empty, and the letter word 3.
      {"tail with two spaces before E", {"--tail", " start.scr  E"}, 0x00, 0x00, 0xFF},
      {"tail with two spaces before D", {"--tail", " start.scr  D"}, 0x00, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run(join({{"--dump-segment", file("segment")}, c.args}), {});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes segment = read_bytes(file("segment"));
    ASSERT_EQ(segment.size(), segment_size);
    EXPECT_EQ(segment[layout::option_he_flag], c.he);
    EXPECT_EQ(segment[layout::archive_switch], c.archive);
    EXPECT_EQ(segment[layout::option_d_flag], c.d);
  }
}

TEST_F(RunCommand, GameDirectoryIsTheWorkingDirectoryUnlessGiven) {
  script(cat({let('A', 3), {0x00}}));
  const std::string dir = game.path().string();
  struct Case {
    const char* what;
    Args args;
    bool in_game;  // run with the game directory as the working directory
    int status;
  };
  const std::vector<Case> cases = {
      {"the working directory", {"start.scr"}, true, 0},
      {"--game-dir", {"--game-dir", dir, "start.scr"}, false, 0},
      {"--game-dir with --tail", {"--game-dir", dir, "--tail", " start.scr"}, false, 0},
      {"neither", {"start.scr"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = velmo(join({{"run", "--headless", "--dump-state", file("state")}, c.args}),
                            c.in_game ? game.path() : elsewhere.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(state_var(read_bytes(file("state")), 'A'), 3);
    }
  }
}

TEST_F(RunCommand, WithoutAScriptTheBundledDemoRuns) {
  const Outcome r = velmo({"run", "--headless", "--max-ticks", "600", "--max-steps", "100000",
                           "--dump-state", file("state")},
                          elsewhere.path());
  // It may end, or still be running at a limit; it must have been found and started.
  EXPECT_TRUE(r.status == 0 || r.status == 3) << r.status << ": " << r.err;
  EXPECT_FALSE(script_name(read_bytes(file("state"))).empty());
}

// ---- Determinism ----------------------------------------------------------------------------

TEST_F(RunCommand, SameInputsGiveTheSameDumps) {
  script(waiting_forever(cat({increment('A'), draw('B'), draw('C')})));
  const std::string list = events({"3 mouse 300 100", "5 press space", "8 click left", "25 quit"});
  const Args names = {"state", "segment", "planes", "screen.png"};
  std::vector<Bytes> first;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& n : names) fs::remove(out / n);
    const Outcome r = run(join({{"--events", list}, all_dumps()}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < names.size(); ++i) {
      const Bytes dump = read_bytes(file(names[i]));
      ASSERT_FALSE(dump.empty()) << names[i];
      if (pass == 0) {
        first.push_back(dump);
      } else {
        EXPECT_EQ(dump, first[i]) << names[i] << " differs between two runs";
      }
    }
  }
}

}  // namespace
}  // namespace velmo::test
