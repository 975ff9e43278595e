// Start-up and shutdown as the machine sees them: what start-up changes for the run, what
// shutdown gives back, the command-line words and option bytes, the page table and the
// initial state block.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "engine/graphics/pages.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "engine/startup/startup.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::ExitStatus;
using platform::FarPtr;
using platform::Regs;

// The parts of the machine that start-up and shutdown change.
struct MachineView {
  // Vectors as the interrupt table holds them at the moment of the view. A saved vector of 0:0 and
  // a hooked one are told apart only by comparing views.
  FarPtr int09, intd1, int33;
  uint8_t video_mode = 0;
  platform::Vga::Display display = platform::Vga::Display::blank;
  uint16_t shift_status = 0;
  bool shift_display_shown = false;
  int ems_pages = 0;
  // One pair per 16 KB window of the page frame: the handle and the logical page mapped there, so
  // a full mapping under handle h reads (h,0), (h,1), (h,2), (h,3).
  std::array<std::pair<int, int>, 4> frame{};
  std::array<uint8_t, 16> attribute{};
  bool palette_to_display = false;
  bool interrupts_enabled = false;
  int buffered_keys = 0;
  // INT 33h function 3.
  uint16_t mouse_buttons = 0, mouse_x = 0, mouse_y = 0;
};

// Reads the machine through its own interfaces and changes nothing itself except by the one INT
// 33h call at the end. The caller decides the moment: the same function serves before, during and
// after a run.
MachineView view_of(platform::Pc& pc) {
  MachineView v;
  v.int09 = pc.interrupts.get_vector(0x09);
  v.intd1 = pc.interrupts.get_vector(0xD1);
  v.int33 = pc.interrupts.get_vector(0x33);
  v.video_mode = pc.video_bios.current_mode();
  v.display = pc.vga.display();
  v.shift_status = pc.bios_keyboard.shift_status();
  v.shift_display_shown = pc.bios_keyboard.shift_display_shown();
  v.ems_pages = pc.ems.allocated_pages();
  for (int k = 0; k < 4; ++k) v.frame[static_cast<size_t>(k)] = pc.ems.mapping(k);
  for (int i = 0; i < 16; ++i) v.attribute[static_cast<size_t>(i)] = pc.vga.attribute_reg(i);
  v.palette_to_display = pc.vga.palette_address_source();
  v.interrupts_enabled = pc.interrupts.enabled();
  v.buffered_keys = pc.bios_keyboard.buffered_keys();
  Regs r;
  r.ax = 3;
  // The call goes through the vector in force, so whichever handler is installed at that moment
  // answers: the driver in one test, the engine's fallback in another. Reading the driver object
  // directly would miss the fallback.
  pc.int86(0x33, r);
  v.mouse_buttons = r.bx;
  v.mouse_x = r.cx;
  v.mouse_y = r.dx;
  return v;
}

// One run, with the machine seen before start-up, when the run ended (before shutdown
// restored anything) and after shutdown.
struct ProbedRun {
  ExitStatus status = ExitStatus::ok;
  std::string console;
  std::string diagnostics;
  Bytes segment;  // as the run ended
  MachineView before, at_end, after;
  // Kept alive with the result, because tests go on to ask the machine for open EMS handles, the
  // DOS exit code and the mouse limits after the run. On the heap, it stays at one address when
  // the result is moved.
  std::unique_ptr<app::Session> session;

  // Little-endian word from the saved segment. The sum offset + 1u is wider than 16 bits, so
  // offset FFFFh does not wrap to 0 but asks for index 10000h, which at() rejects if the segment
  // ends there.
  uint16_t word(uint16_t offset) const {
    return static_cast<uint16_t>(segment.at(offset) | (segment.at(offset + 1u) << 8));
  }
};

class Runner {
 public:
  Runner() {
    options.command_tail = " start.scr";
    options.keep_end_snapshot = true;
    options.max_turns = 10'000;
    options.max_ticks = 10'000;
  }

  // Tests change these before calling run. Each run works on a copy, so the stream pointers and
  // the directory set for one run do not stay behind in here.
  app::SessionOptions options;
  const TempDir& dir() const { return dir_; }

  // The file name is fixed, so the script is picked up only while the command tail still names
  // start.scr. Tests with another tail put their own file in the directory and call run_existing.
  ProbedRun run(const Bytes& script) {
    dir_.write("start.scr", script);
    return run_existing();
  }

  // Runs whatever the directory holds, which may be nothing: that is how the unreadable script is
  // tested.
  ProbedRun run_existing() {
    // The session is given pointers to these two local streams, so their text is copied into the
    // result before the function returns.
    std::ostringstream console;
    std::ostringstream diagnostics;
    app::SessionOptions o = options;
    o.pc.dos.game_dir = dir_.path();
    o.console = &console;
    o.diagnostics = &diagnostics;
    ProbedRun r;
    r.session = std::make_unique<app::Session>(std::move(o));
    app::Session& s = *r.session;
    // Taken once the session is built but before it runs, so the comparison covers what run()
    // changes and not what building the machine set up.
    r.before = view_of(s.pc());
    // The session's own hook is put aside and called from the replacement, so its work at the end
    // of the run still happens. It is called without a test for empty, and an empty std::function
    // throws, so a hook must have been set by then.
    std::function<void()> dumps = s.engine().options.at_end;
    s.engine().options.at_end = [&] {
      // The view comes first, so that it shows the machine as the run left it, before the
      // session's own hook does anything.
      r.at_end = view_of(s.pc());
      dumps();
    };
    r.status = s.run();
    s.engine().options.at_end = nullptr;  // it refers to this frame
    r.after = view_of(s.pc());
    r.segment = s.end_segment();
    r.console = console.str();
    r.diagnostics = diagnostics.str();
    return r;
  }

 private:
  TempDir dir_;
};

// Compares only what shutdown must give back. The EMS mapping, attribute registers, interrupt
// flag, buffered keys and mouse readings are left out, so equality says nothing about them and
// tests that care check those fields one by one.
bool operator==(const MachineView& a, const MachineView& b) {
  return a.int09 == b.int09 && a.intd1 == b.intd1 && a.int33 == b.int33 &&
         a.video_mode == b.video_mode && a.display == b.display &&
         a.shift_status == b.shift_status && a.shift_display_shown == b.shift_display_shown &&
         a.ems_pages == b.ems_pages;
}

// Leaves a trace in memory: the variables are words with '@' first, so A is the word at vars + 2
// and holds 5 if the script really ran.
Bytes let_a_5() {
  return assemble_script(".code\nLET A = 5\nEND\n");
}

// A script whose outermost block ends at once.
Bytes empty_script() {
  return assemble_script(".code\nEND\n");
}

// Built from a range rather than a C string, so zero bytes inside the field are kept and take part
// in comparisons. The whole range must lie within the segment.
std::string field_text(const Bytes& segment, uint16_t offset, size_t n) {
  return {segment.begin() + offset, segment.begin() + offset + static_cast<std::ptrdiff_t>(n)};
}

TEST(StartupMachine, EmptyScriptLeavesTheMachineAsItFoundIt) {
  Runner run;
  run.options.pc.initial_video_mode = 0x03;
  // A status other than 0, because the run clears it: with 0 here, a shutdown that restored
  // nothing would look the same.
  run.options.pc.shift_status = 0x0042;
  const ProbedRun r = run.run(empty_script());
  EXPECT_EQ(r.status, ExitStatus::ok);
  EXPECT_TRUE(r.after == r.before);
  EXPECT_EQ(r.after.ems_pages, 0);
  EXPECT_EQ(r.session->pc().ems.open_handles(), 0);
  EXPECT_TRUE(r.after.interrupts_enabled);
  // The program ends through DOS with return code 0.
  ASSERT_TRUE(r.session->pc().dos.exit_code().has_value());
  // The assertion before this keeps an empty optional from being dereferenced.
  EXPECT_EQ(*r.session->pc().dos.exit_code(), 0);
  EXPECT_EQ(r.console, "");
}

TEST(StartupMachine, HooksKeyboardAndTickForTheRunAndUnhooksAtShutdown) {
  Runner run;
  const ProbedRun r = run.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  EXPECT_EQ(r.before.int09, platform::BiosKeyboard::int09_entry);
  EXPECT_EQ(r.at_end.int09, engine::kbd_handler_entry);
  EXPECT_EQ(r.at_end.intd1, engine::tick_handler_entry);
  EXPECT_EQ(r.after.int09, r.before.int09);
  EXPECT_EQ(r.after.intd1, r.before.intd1);
  // The saved vectors are the ones found at start-up: kbd_handler chains through one of them.
  EXPECT_EQ(r.word(layout::saved_int09), r.before.int09.offset);
  // Saved as a far pointer lies in memory: the offset word first, the segment two bytes above it.
  EXPECT_EQ(r.word(layout::saved_int09 + 2), r.before.int09.segment);
  EXPECT_EQ(r.word(layout::saved_intd1), r.before.intd1.offset);
  EXPECT_EQ(r.word(layout::saved_intd1 + 2), r.before.intd1.segment);
}

TEST(StartupMachine, SwitchesToMode12hAndRestoresTheModeItFound) {
  // Mode 12h is among them because there the mode found and the mode used are the same, and the
  // saved byte must still be 12h. A new Runner for each mode gives each run its own machine and
  // directory.
  for (const uint8_t mode : {uint8_t{0x03}, uint8_t{0x07}, uint8_t{0x12}}) {
    SCOPED_TRACE(int{mode});
    Runner run;
    run.options.pc.initial_video_mode = mode;
    const ProbedRun r = run.run(let_a_5());
    ASSERT_EQ(r.status, ExitStatus::ok);
    EXPECT_EQ(r.segment.at(layout::saved_video_mode), mode);
    EXPECT_EQ(r.at_end.video_mode, 0x12);
    EXPECT_EQ(r.at_end.display, platform::Vga::Display::planar_640x480);
    EXPECT_EQ(r.after.video_mode, mode);
    EXPECT_EQ(r.after.display, r.before.display);
  }
}

TEST(StartupMachine, AttributePaletteSelectsTheDacEntryOfItsOwnNumber) {
  Runner run;
  const ProbedRun r = run.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  // On a VGA the usual 16-colour palette sends colour 6 to DAC entry 14h and colours 8 to 15 to
  // 38h to 3Fh. With register i holding i, colour 14 uses DAC entry 14 and so on.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.at_end.attribute[static_cast<size_t>(i)], i) << i;
  // The palette went back to the display, and the interrupts came back on.
  EXPECT_TRUE(r.at_end.palette_to_display);
  // While the attribute controller's palette belongs to the CPU the VGA shows nothing, so handing
  // it back is as much a part of the job as loading the registers.
  EXPECT_TRUE(r.at_end.interrupts_enabled);
}

TEST(StartupMachine, DosVShiftStateClearedForTheRunAndRestoredAfter) {
  struct Case {
    uint16_t status;
    bool shown;
  };
  // 8421h has one bit in each hex digit, so a save that kept only one byte would show. The display
  // is tried both shown and hidden, and status 0 with the display shown keeps the two settings
  // independent of each other.
  for (const Case c : {Case{0x0000, true}, Case{0x8421, false}, Case{0x0003, true}}) {
    SCOPED_TRACE(c.status);
    Runner run;
    run.options.pc.shift_status = c.status;
    run.options.pc.shift_display_shown = c.shown;
    const ProbedRun r = run.run(let_a_5());
    ASSERT_EQ(r.status, ExitStatus::ok);
    EXPECT_EQ(r.word(layout::saved_shift_status), c.status);
    // Function 1402h reports 0 while the display is shown, 1 while hidden.
    EXPECT_EQ(r.segment.at(layout::saved_shift_display), c.shown ? 0 : 1);
    EXPECT_EQ(r.at_end.shift_status, 0);
    EXPECT_FALSE(r.at_end.shift_display_shown);
    EXPECT_EQ(r.after.shift_status, c.status);
    EXPECT_EQ(r.after.shift_display_shown, c.shown);
  }
}

TEST(StartupMouse, DriverGetsTheGameAreaLimitsAndTheBottomRightPosition) {
  Runner run;
  const ProbedRun r = run.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  const platform::MouseDriver& mouse = r.session->pc().mouse;
  // FFFFh is what INT 33h function 0 answers when a driver is there; the run without a driver
  // leaves 0 in the same word.
  EXPECT_EQ(r.word(layout::mouse_status), 0xFFFF);
  // The driver stays in place; no fallback and no saved vector.
  EXPECT_EQ(r.at_end.int33, platform::MouseDriver::entry);
  EXPECT_EQ(r.after.int33, platform::MouseDriver::entry);
  // 40 to 439 is 400 lines of the 480, the same height as a page. The top agrees with page 0 in
  // the page table: A0C8h is C8h paragraphs or 3200 bytes into video memory, 40 lines of 80 bytes.
  EXPECT_EQ(mouse.min_y(), 40);
  EXPECT_EQ(mouse.max_y(), 439);
  EXPECT_EQ(mouse.min_x(), 0);
  EXPECT_EQ(mouse.max_x(), 639);
  EXPECT_EQ(r.at_end.mouse_x, 639);
  EXPECT_EQ(r.at_end.mouse_y, 439);
}

TEST(StartupMouse, FallbackServesTheRunWithoutADriverAndIsRemovedAtShutdown) {
  Runner run;
  run.options.pc.mouse_driver = false;
  const ProbedRun r = run.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  EXPECT_EQ(r.word(layout::mouse_status), 0);
  EXPECT_EQ(r.at_end.int33, engine::mouse_fallback_entry);
  // Without a driver INT 33h is hooked like the other two vectors, so the one found has to be kept
  // for shutdown to put back.
  EXPECT_EQ(r.word(layout::saved_int33), r.before.int33.offset);
  EXPECT_EQ(r.word(layout::saved_int33 + 2), r.before.int33.segment);
  // Function 4 of start-up is the only one the fallback heeded.
  EXPECT_EQ(r.at_end.mouse_buttons, 0);
  // The same position as with a driver, read this time from the fallback through the INT 33h call
  // in view_of.
  EXPECT_EQ(r.at_end.mouse_x, 639);
  EXPECT_EQ(r.at_end.mouse_y, 439);
  EXPECT_EQ(r.after.int33, r.before.int33);
  // Guards the line before it: if the fallback had already been in place before start-up, before
  // and after would match without anything being removed.
  EXPECT_NE(r.after.int33, engine::mouse_fallback_entry);
}

TEST(StartupEms, FourPagesMappedInOrderForTheRunAndReleasedAtShutdown) {
  Runner run;
  run.options.pc.ems.frame_segment = 0xE000;
  const ProbedRun r = run.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  EXPECT_EQ(r.word(layout::ems_frame), 0xE000);
  const int handle = r.word(layout::ems_handle);
  // Handle 0 belongs to the operating system in EMS, so an allocated handle differs from it, and 0
  // would also be what an unwritten word holds.
  EXPECT_NE(handle, 0);
  EXPECT_EQ(r.at_end.ems_pages, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.at_end.frame[static_cast<size_t>(k)], std::make_pair(handle, k)) << k;
  }
  EXPECT_EQ(r.after.ems_pages, 0);
  // Pages and handles are counted apart, so a handle left open would show here.
  EXPECT_EQ(r.session->pc().ems.open_handles(), 0);
}

TEST(StartupShutdown, FlushesTheKeyBuffer) {
  Runner run;
  // Eight letters typed before the first turn: the turn's polls take only a few of them.
  host::KeyBytes letters;
  // Key-down codes 10h to 17h with no releases, all due at tick 0.
  for (uint8_t scan = 0x10; scan < 0x18; ++scan) letters.bytes.push_back(scan);
  run.options.events.push_back({0, letters});
  const ProbedRun r = run.run(empty_script());
  ASSERT_EQ(r.status, ExitStatus::ok);
  // Without keys still waiting when the run ends, the empty buffer after shutdown would prove
  // nothing, hence an assertion and not an expectation.
  ASSERT_GT(r.at_end.buffered_keys, 0);
  EXPECT_EQ(r.after.buffered_keys, 0);
}

// A script that cannot be read ends in shutdown after the whole of start-up has run: the
// handlers, the mouse and the options are in place before the script is loaded.
TEST(StartupOrder, ScriptLoadComesAfterHookingMouseAndOptions) {
  Runner run;
  // The H sets an option byte, so the test can tell that word 2 was handled although the name in
  // word 1 leads nowhere. No file is written to the directory.
  run.options.command_tail = " missing.scr H";
  run.options.pc.mouse_driver = false;
  run.options.pc.shift_status = 0x0101;
  const ProbedRun r = run.run_existing();
  EXPECT_EQ(r.status, ExitStatus::file_error);
  EXPECT_EQ(r.console, "missing.scr\r\n");
  EXPECT_NE(r.diagnostics.find("missing.scr"), std::string::npos);
  EXPECT_EQ(r.at_end.int09, engine::kbd_handler_entry);
  EXPECT_EQ(r.at_end.intd1, engine::tick_handler_entry);
  EXPECT_EQ(r.at_end.int33, engine::mouse_fallback_entry);
  EXPECT_EQ(r.at_end.ems_pages, 4);
  // Each of these is a separate step of start-up: the option from word 2, the page table, and the
  // script name copied into the state block.
  EXPECT_EQ(r.segment.at(layout::option_he_flag), 0xFF);
  EXPECT_EQ(r.word(layout::page_plane_entry(0, 0)), layout::screen_page_segment);
  // The explicit length keeps the closing zero in the string: 11 characters of name and the zero
  // make 12.
  EXPECT_EQ(field_text(r.segment, layout::sb::script_name, 12), std::string("missing.scr\0", 12));
  // ... and shutdown gave all of it back.
  EXPECT_TRUE(r.after == r.before);
}

TEST(StartupOrder, EmptyCommandLineIsANameThatCannotBeRead) {
  Runner run;
  // With no space in the tail word 1 is empty, so the load fails on an empty name, and the message
  // is that name followed by the line end, which leaves just the line end.
  run.options.command_tail = "";
  const ProbedRun r = run.run_existing();
  EXPECT_EQ(r.status, ExitStatus::file_error);
  EXPECT_EQ(r.console, "\r\n");
  EXPECT_TRUE(r.after == r.before);
}

// Word k of the command tail, as split_command_word leaves it in its field.
struct SplitCase {
  const char* tail;
  // A word the tail does not have is expected as an empty string, since its field is still
  // written, with the ending alone.
  std::array<const char*, 3> words;
};

TEST(SplitCommandWord, WordsAreSeparatedByExactlyOneSpace) {
  const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  // A 32-byte field holds 28 characters and a four-byte ending, so of the 30 characters the last
  // two, "23", are dropped.
  const std::string name28 = name30.substr(0, 28);
  // The table below keeps pointers into these strings, so they must stay unchanged until the loop
  // is done. One puts the long word first and the other second, to show that the cut does not
  // disturb the words after it.
  const std::string tail_long = " " + name30 + " E";
  const std::string tail_long_second = " x " + name30 + " D";
  const SplitCase cases[] = {
      {" start.scr E", {"start.scr", "E", ""}},
      {" start.scr H D", {"start.scr", "H", "D"}},
      {" start.scr  E", {"start.scr", "", "E"}},
      {" start.scr", {"start.scr", "", ""}},
      {"", {"", "", ""}},
      {" ", {"", "", ""}},
      {"  E", {"", "E", ""}},
      {"start.scr E", {"E", "", ""}},  // word 1 follows the first space, wherever it is
      {" a b c d", {"a", "b", "c"}},
      {" a\tb c", {"a\tb", "c", ""}},  // a tab separates nothing
      {" a\rb c", {"a", "", ""}},      // a carriage return ends the scan
      {" a b ", {"a", "b", ""}},
      {tail_long.c_str(), {name28.c_str(), "E", ""}},
      {tail_long_second.c_str(), {"x", name28.c_str(), "D"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    app::SessionOptions o;
    o.command_tail = c.tail;
    // The session is not run. Building it is enough to place the tail in memory, and the splitter
    // is then called directly for each word.
    app::Session s(std::move(o));
    engine::Engine& e = s.engine();
    for (int k = 1; k <= 3; ++k) {
      engine::split_command_word(e, k);
      const std::string word = c.words[static_cast<size_t>(k - 1)];
      // The three fields lie one after another, cmd_word_size bytes apart, and k counts from 1, so
      // word 1 is at the base.
      const auto field = static_cast<uint16_t>(layout::cmd_word1 + (k - 1) * layout::cmd_word_size);
      std::string got;
      // Four bytes past the word are read to take in its ending: a zero, CR, LF and '$'. The zero
      // closes a name for DOS file calls, the '$' closes a string for DOS output.
      for (size_t i = 0; i < word.size() + 4; ++i) {
        got.push_back(static_cast<char>(e.ds.byte(static_cast<uint16_t>(field + i))));
      }
      EXPECT_EQ(got, word + std::string("\0\r\n$", 4)) << "word " << k;
    }
  }
}

TEST(SplitCommandWord, ScanStopsAtTheTailsLengthByte) {
  app::SessionOptions o;
  o.command_tail = " ab cd";
  app::Session s(std::move(o));
  // A tail whose length byte says 3 (" ab") with stale text behind it.
  s.pc().memory.write8(platform::Dos::psp_segment, 0x80, 3);
  engine::Engine& e = s.engine();
  engine::split_command_word(e, 1);
  engine::split_command_word(e, 2);
  EXPECT_EQ(engine::read_string(e, layout::cmd_word1), "ab");
  // The field of word 2, 32 bytes on. Its first byte is the zero of an empty word; a scan that ran
  // past the length would have put 'c' there.
  EXPECT_EQ(e.ds.byte(layout::cmd_word1 + 32), 0);
}

TEST(StartupCommandLine, LongScriptNameIsCutTo28CharactersAndThatFileRuns) {
  Runner run;
  const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123";
  run.options.command_tail = " " + name30;
  // Only the shortened name exists on disk, so the run can succeed only if the cut name is the one
  // opened. A being 5 afterwards confirms it.
  run.dir().write(name30.substr(0, 28), let_a_5());
  const ProbedRun r = run.run_existing();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.word(layout::sb::vars + 2), 5);
  EXPECT_EQ(field_text(r.segment, layout::sb::script_name, 32),
            name30.substr(0, 28) + std::string("\0\r\n$", 4));
}

TEST(StartupCommandLine, OptionBytesFollowTheFirstLetterOfWords2And3) {
  struct Case {
    const char* tail;
    uint8_t he, archive, d;
  };
  // E in word 2 sets the first two bytes, H only the first, anything else neither. The third is
  // FFh unless word 3 begins with D. Only capitals count, only the first letter matters, and a D
  // in word 2 or an E in word 4 has no effect: " start.scr D" gives 00, 00, FF.
  const Case cases[] = {
      {" start.scr E", 0xFF, 0xFF, 0xFF},         {" start.scr H D", 0xFF, 0x00, 0x00},
      {" start.scr  E", 0x00, 0x00, 0xFF},        {" start.scr e", 0x00, 0x00, 0xFF},
      {" start.scr h d", 0x00, 0x00, 0xFF},       {" start.scr Hello Dx", 0xFF, 0x00, 0x00},
      {" start.scr Eight Dee", 0xFF, 0xFF, 0x00}, {" start.scr X D", 0x00, 0x00, 0x00},
      {" start.scr", 0x00, 0x00, 0xFF},           {" start.scr D", 0x00, 0x00, 0xFF},
      {" start.scr H D E", 0xFF, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    // A new harness for each tail, so no option byte is left from the case before. The bytes start
    // at 0, which means an FFh was written by this run.
    EngineHarness h;
    h.options.command_tail = c.tail;
    const ScriptRun r = h.run(empty_script());
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.byte(layout::option_he_flag), c.he);
    EXPECT_EQ(r.byte(layout::archive_switch), c.archive);
    EXPECT_EQ(r.byte(layout::option_d_flag), c.d);
  }
}

TEST(StartupCommandLine, ScriptNameIsTheWholeFirstField) {
  EngineHarness h;
  h.options.command_tail = " start.scr H";
  const ScriptRun r = h.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  std::string expected("start.scr\0\r\n$", 13);
  // The name and its ending take 13 bytes; the other 19 must be zero, so the option letter after
  // the name has not leaked into the field.
  expected.resize(32, '\0');
  EXPECT_EQ(field_text(r.segment, layout::sb::script_name, 32), expected);
}

// The page table as fill_page_table leaves it, entry by entry.
void expect_page_table(const std::function<uint16_t(uint16_t)>& word, uint16_t frame) {
  EXPECT_EQ(word(layout::page_table_entry(0)), layout::data_segment);
  EXPECT_EQ(word(layout::page_table_entry(1)), layout::data_bank_segment);
  EXPECT_EQ(word(layout::page_table_entry(2)), layout::music_bank_segment);
  // All four planes of the screen page share one address, since VGA planes overlay each other and
  // are chosen by register.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(word(layout::page_plane_entry(0, k)), 0xA0C8) << k;
  // Ten conventional planes one after the other, clear of the banks and of video memory.
  const uint16_t first = word(layout::page_plane_entry(1, 0));
  // Bank sizes are in bytes and segments count 16-byte paragraphs, hence the division.
  EXPECT_GE(first, layout::music_bank_segment + layout::music_bank_size / 16);
  for (int i = 0; i < 10; ++i) {
    // 7D0h paragraphs are 32000 bytes, 80 bytes by 400 lines. The ten planes fill page 1, page 2
    // and planes 0 and 1 of page 3: i = 9 gives page 3, plane 1.
    EXPECT_EQ(word(layout::page_plane_entry(1 + i / 4, i % 4)), first + i * 0x7D0) << i;
  }
  EXPECT_LE(first + 10 * 0x7D0, 0xA000);
  EXPECT_EQ(word(layout::page_plane_entry(3, 2)), frame);
  // Two planes take 64000 bytes, which fits the 64 KB page frame.
  EXPECT_EQ(word(layout::page_plane_entry(3, 3)), frame + 0x7D0);
  // 3 banks and 16 planes make 19 entries. The word after each segment is 0, so everything starts
  // at the beginning of its segment.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(word(layout::page_table_entry(i) + 2), 0) << i;
  EXPECT_EQ(word(layout::sb::user_area_ptr), 0xE31E);
  EXPECT_EQ(word(layout::sb::menu_table), layout::menu_slot_table);
}

TEST(FillPageTable, StartUpDescribesTheRunsBuffers) {
  Runner run;
  run.options.pc.ems.frame_segment = 0xE000;
  const ProbedRun r = run.run(let_a_5());
  ASSERT_EQ(r.status, ExitStatus::ok);
  expect_page_table([&](uint16_t offset) { return r.word(offset); }, 0xE000);
}

TEST(FillPageTable, PutsBackTheRunsValuesOverWhateverTheBlockHeld) {
  app::Session s(app::SessionOptions{});
  engine::Engine& e = s.engine();
  // No start-up has run here, so the frame segment is put in by hand; it is where the last two
  // planes get their addresses.
  e.ds.set_word(layout::ems_frame, 0xD000);
  // As a state load leaves it: the saved file's bytes over the table and both pointers.
  for (uint16_t i = 0; i < 76; i += 2) {
    e.ds.set_word(static_cast<uint16_t>(layout::sb::page_table + i), 0xA5A5);
  }
  e.ds.set_word(layout::sb::user_area_ptr, 0x1234);
  e.ds.set_word(layout::sb::menu_table, 0x5678);
  engine::fill_page_table(e);
  // D000h here against E000h in the other test shows that the frame is read from memory each time
  // and is not a constant.
  expect_page_table([&](uint16_t offset) { return e.ds.word(offset); }, 0xD000);
  // Its neighbours in the block stay as they were.
  EXPECT_EQ(e.ds.word(layout::sb::slot_archive), 0x0100);
  // The last word of the colour table. With slot_archive it would catch a fill that wrote beyond
  // the table.
  EXPECT_EQ(e.ds.word(layout::sb::anim_colour_table + 14), 0x0FFF);
}

TEST(InitialStateBlock, SystemWordsStartWithTheirInitialValues) {
  // Built but not run, so memory still holds the initial values and nothing that start-up or a
  // script writes.
  app::Session s(app::SessionOptions{});
  const engine::Engine& e = s.engine();
  struct Word {
    int k;
    uint16_t value;
    const char* name;
  };
  // Word k is at E256h + 2k, so menu_table, word 22, is at E282h. Where a row names two variables
  // they share the word, low byte first: 0210h is a line_height of 16 and a char_advance of 2.
  const Word words[] = {
      {0, 0xE31E, "user_area_ptr"},
      {1, 0, "image_load_offset"},
      {2, 0x8000, "anim_base"},
      {3, 0xA000, "music_data_offset"},
      {4, 0xA000, "song_table_offset"},
      {5, 0, "unused"},
      {6, 0, "active_page"},
      {7, 0, "bank_select"},
      {8, 0, "text_delay"},
      {9, 0x7E00, "mode_flags, event_mask"},
      {10, 0, "pointer_x"},
      {11, 0, "pointer_y"},
      {12, 0, "reload_countdown"},
      {13, 0, "text_left"},
      {14, 0, "text_top"},
      {15, 79, "text_right"},
      {16, 399, "text_bottom"},
      {17, 0, "text_x"},
      {18, 0, "text_y"},
      {19, 7, "text_colour"},
      {20, 0, "glyph_style, number_format"},
      {21, 0x0210, "line_height, char_advance"},
      {22, 0xED78, "menu_table"},
      {23, 0, "unused"},
      {24, 0, "menu_skip"},
      {25, 0, "menu_slots"},
      {26, 0, "menu_count"},
      {27, 0, "menu_running"},
      {28, 0, "origin_offset"},
      {29, 0xFFFF, "unused"},
      {30, 0xFFFF, "unused"},
  };
  for (const Word& w : words) {
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(0xE256 + 2 * w.k)), w.value)
        << "system word " << w.k << " " << w.name;
  }
  for (int i = 0; i < 16; ++i) {
    const uint16_t expected =
        ((i & 1) ? 0x000F : 0) | ((i & 2) ? 0x00F0 : 0) | ((i & 4) ? 0x0F00 : 0);
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(layout::sb::palette + 2 * i)), expected) << i;
  }
  constexpr std::array<uint16_t, 8> anim_colours = {0x0888, 0x0A3F, 0x06F5, 0x00FB,
                                                    0x0F30, 0x0F0F, 0x0DF0, 0x0FFF};
  for (size_t i = 0; i < anim_colours.size(); ++i) {
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(layout::sb::anim_colour_table + 2 * i)),
              anim_colours[i])
        << i;
  }
  // slot_archive 0 and 1, image rectangle, loaded_size and script_base.
  EXPECT_EQ(e.ds.byte(layout::sb::slot_archive), 0);
  EXPECT_EQ(e.ds.byte(layout::sb::slot_archive + 1), 1);
  // Walks everything between the image rectangle and the user area, so a variable added there with
  // a starting value other than 0 fails this loop and needs its own check.
  for (uint16_t off = layout::sb::image_x; off < layout::sb::user_area; off += 2) {
    EXPECT_EQ(e.ds.word(off), 0) << std::hex << off;
  }
}

TEST(InitialStateBlock, VariablesFlagsNameUserAreaAndTag) {
  app::Session s(app::SessionOptions{});
  const engine::Engine& e = s.engine();
  EXPECT_EQ(e.ds.word(layout::sb::vars), 0xE256);
  // Starts at 1 because word 0 is '@', which holds E256h, the address of the system words. The
  // other 26 are the letters.
  for (uint16_t v = 1; v < 27; ++v) {
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(layout::sb::vars + 2 * v)), 0) << v;
  }
  // Counts the bytes that are not 0 over three regions, so one expectation covers them all. The
  // comparison binds before the addition, so each byte adds at most 1.
  int nonzero = 0;
  for (uint16_t i = 0; i < 32; ++i) nonzero += e.ds.byte(layout::sb::script_name + i) != 0;
  for (uint16_t i = 0; i < 512; ++i) nonzero += e.ds.byte(layout::sb::flags + i) != 0;
  for (uint16_t i = 0; i < 2267; ++i) nonzero += e.ds.byte(layout::sb::user_area + i) != 0;
  EXPECT_EQ(nonzero, 0);
  std::string tag;
  for (uint16_t i = 0; i < 7; ++i) tag.push_back(static_cast<char>(e.ds.byte(layout::sb::tag + i)));
  EXPECT_EQ(tag, "velmo's");
  // The engine variables of start-up, input and ticks.
  EXPECT_EQ(e.ds.byte(layout::option_d_flag), 0);
  EXPECT_EQ(e.ds.byte(layout::option_he_flag), 0);
  EXPECT_EQ(e.ds.byte(layout::archive_switch), 0);
  EXPECT_EQ(e.ds.byte(layout::key_state), 0);
  EXPECT_EQ(e.ds.word(layout::anim_period), 1);
  EXPECT_EQ(e.ds.dword(layout::tick_a), 0u);
  EXPECT_EQ(e.ds.dword(layout::tick_b), 0u);
}

}  // namespace
}  // namespace velmo::test
