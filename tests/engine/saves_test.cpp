// SAVE_LOAD: the save, the full load that restarts the saved script and the load that keeps the
// running one, checked through the slot files and the data segment; and the rules that keep a
// save from losing the game in the slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layout.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = engine::layout::sb;
using engine::ExitStatus;

constexpr size_t block_size = layout::state_block_size;

Bytes script(const std::string& code) {
  return assemble_script(".code\n" + code + "\nEND\n");
}

// A field of a state block as a save file holds it.
size_t at(uint16_t field) {
  return field - layout::state_block;
}
void put_word(Bytes& block, uint16_t field, uint16_t value) {
  block.at(at(field)) = static_cast<uint8_t>(value);
  block.at(at(field) + 1) = static_cast<uint8_t>(value >> 8);
}
uint16_t get_word(const Bytes& block, uint16_t field) {
  return static_cast<uint16_t>(block.at(at(field)) | (block.at(at(field) + 1) << 8));
}
uint16_t var_field(char letter) {
  return static_cast<uint16_t>(sb::vars + 2 * (letter - 'A' + 1));
}
void put_name(Bytes& block, const std::string& name) {
  for (size_t i = 0; i < 32; ++i) block.at(i) = i < name.size() ? name[i] : 0;
}

// The state block of a new game, as a save made at once writes it.
Bytes fresh_block() {
  EngineHarness h;
  const ScriptRun r = h.run(script("SAVE_LOAD 1, 0"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return h.files().game.at("flag0");
}

std::string text_at(const ScriptRun& r, uint16_t offset) {
  std::string s;
  for (uint16_t i = offset; r.byte(i) != 0 && s.size() < 32; ++i)
    s.push_back(static_cast<char>(r.byte(i)));
  return s;
}

Bytes segment_block(const ScriptRun& r) {
  return Bytes(r.segment.begin() + layout::state_block,
               r.segment.begin() + layout::state_block + block_size);
}

TEST(Save, ASaveThenAFullLoadRestartsTheScriptWithTheSavedState) {
  EngineHarness h;
  const ScriptRun r = h.run(script(R"(
    IF flag(9) == 0 {
      SET_FLAGS 9, 1
      LET A = 5
      LET text_delay = 3
      WORD_STORE @[100] = 0x1234
      SAVE_LOAD 1, 3
      SET_FLAGS 9, 2
      LET A = 6
      LET R = 1
      LET text_delay = 0
      SAVE_LOAD 0, 3
      LET Z = 99
    }
    LET B = A + 1)"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('A'), 5);
  EXPECT_EQ(r.var('B'), 6);
  EXPECT_EQ(r.var('R'), 0);
  EXPECT_EQ(r.var('Z'), 0);
  EXPECT_EQ(r.flag(9), 1);
  EXPECT_EQ(r.word(sb::text_delay), 3);
  EXPECT_EQ(r.word(sb::system_words + 200), 0x1234);
  // After a full load loaded_size is the size of the script read again.
  EXPECT_EQ(r.word(sb::loaded_size), h.files().game.at("start.scr").size());
  const Bytes& file = h.files().game.at("flag3");
  ASSERT_EQ(file.size(), block_size);
  EXPECT_EQ(get_word(file, var_field('A')), 5);
  EXPECT_EQ(std::string(file.end() - 7, file.end()), "velmo's");
  EXPECT_EQ(h.files().game.count("flag3.tmp"), 0u);
}

// The full load runs the script that the file names, from its start; the call stack of the
// running script is gone.
TEST(Save, AFullLoadStartsTheScriptTheFileNames) {
  Bytes block = fresh_block();
  put_name(block, "saved.scr");
  put_word(block, var_field('A'), 40);
  for (uint16_t sub : {0, 5, 200}) {  // every sub-command but 1 and 2 is the full load
    SCOPED_TRACE(sub);
    EngineHarness h;
    h.add_file("flag2", block);
    h.add_file("saved.scr", script("LET B = A + 1\nLET D = byte(" +
                                   std::to_string(layout::call_depth) + ", 0)"));
    h.add_file("sub.scr", script("SAVE_LOAD " + std::to_string(sub) + ", 2\nLET Z = 1"));
    const ScriptRun r = h.run(script("CALL_SCRIPT \"sub.scr\"\nLET Y = 1"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('B'), 41);
    EXPECT_EQ(r.var('D'), 0);
    EXPECT_EQ(r.var('Y'), 0);
    EXPECT_EQ(r.var('Z'), 0);
    EXPECT_EQ(r.segment.at(sb::script_name), 's');
  }
}

TEST(Save, ALoadKeepingTheScriptGoesOnWithTheNextStatement) {
  Bytes block = fresh_block();
  put_name(block, "other.scr");
  put_word(block, var_field('A'), 7);
  put_word(block, sb::loaded_size, 0x1234);
  // Garbage in the page table, user_area_ptr and menu_table: rebuilt by the load.
  for (uint16_t i = 0; i < 76; ++i) block.at(at(sb::page_table) + i) = 0xAB;
  put_word(block, sb::user_area_ptr, 0x5555);
  put_word(block, sb::menu_table, 0x6666);
  EngineHarness h;
  h.add_file("flag4", block);
  const ScriptRun r = h.run(script("LET A = 1\nSAVE_LOAD 2, 4\nLET B = A + 1"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('A'), 7);
  EXPECT_EQ(r.var('B'), 8);
  EXPECT_EQ(text_at(r, sb::script_name), "start.scr");
  EXPECT_EQ(r.word(sb::loaded_size), 0x1234);
  EXPECT_EQ(r.word(layout::page_table_entry(0)), layout::data_segment);
  EXPECT_EQ(r.word(layout::page_table_entry(1)), layout::data_bank_segment);
  EXPECT_EQ(r.word(static_cast<uint16_t>(layout::page_table_entry(1) + 2)), 0);
  EXPECT_EQ(r.word(sb::user_area_ptr), sb::user_area);
  EXPECT_EQ(r.word(sb::menu_table), layout::menu_slot_table);
}

// Bits 20h and 40h are the script's own: both loads keep the running values; the other bits
// come from the file.
TEST(Save, BothLoadsKeepTheScriptsOwnModeBits) {
  struct Case {
    uint8_t in_file, running;
  };
  for (const char* sub : {"0", "2"}) {
    for (const Case& c : {Case{0xFF, 0x00}, Case{0x00, 0x60}, Case{0x9F, 0x20}, Case{0x40, 0x47}}) {
      SCOPED_TRACE(std::string("sub-command ") + sub + " file " + std::to_string(c.in_file) +
                   " running " + std::to_string(c.running));
      Bytes block = fresh_block();
      put_name(block, "after.scr");
      // Hot keys and animations off in the file would change nothing here.
      block.at(at(sb::mode_flags)) = c.in_file;
      EngineHarness h;
      h.add_file("flag1", block);
      h.add_file("after.scr", script("LET M = byte(" + std::to_string(sb::mode_flags) + ", 0)"));
      const ScriptRun r =
          h.run(script("BYTE_STORE @[18] = " + std::to_string(c.running) + "\nSAVE_LOAD " + sub +
                       ", 1\nLET M = byte(" + std::to_string(sb::mode_flags) + ", 0)"));
      EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
      EXPECT_EQ(r.var('M'), (c.in_file & 0x9F) | (c.running & 0x60));
    }
  }
}

// --- The slot file --------------------------------------------------------------------------

// A save goes to a temporary file that then replaces the slot file: what an old file held after
// its block stays behind the new block, a new slot file is made, and no temporary file is left.
TEST(SlotFile, ASaveReplacesTheBlockAndKeepsWhatFollowsIt) {
  EngineHarness h;
  Bytes old(block_size, 0xEE);
  const Bytes tail = {'T', 'A', 'I', 'L', '!'};
  old.insert(old.end(), tail.begin(), tail.end());
  // A tail longer than the copy buffer is copied in several pieces.
  Bytes long_old(block_size, 0xDD);
  for (size_t i = 0; i < 10000; ++i) long_old.push_back(static_cast<uint8_t>(i * 7));
  h.add_file("flag7", old);
  h.add_file("FLAG8", long_old);
  const ScriptRun r = h.run(script("LET A = 3\nSAVE_LOAD 1, 7\nSAVE_LOAD 1, 8\nSAVE_LOAD 1, 9"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.diagnostics, "");
  const Bytes block = segment_block(r);
  Bytes expected = block;
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(h.files().game.at("flag7"), expected);
  expected = block;
  expected.insert(expected.end(), long_old.begin() + block_size, long_old.end());
  EXPECT_EQ(h.files().game.at("FLAG8"), expected);  // under the spelling it had
  EXPECT_EQ(h.files().game.count("flag8"), 0u);
  EXPECT_EQ(h.files().game.at("flag9"), block);
  for (const auto& [name, bytes] : h.files().game) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

// flag0 to flag9 and their temporary files live in the save directory when there is one.
TEST(SlotFile, SavesAndLoadsUseTheSaveDirectory) {
  EngineHarness h;
  h.files().save.emplace();
  Bytes block = fresh_block();
  put_word(block, var_field('A'), 9);
  (*h.files().save)["flag2"] = block;
  h.add_file("flag2", Bytes(block_size, 0));  // not this one
  const ScriptRun r = h.run(script("SAVE_LOAD 2, 2\nLET B = A\nSAVE_LOAD 1, 5"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('B'), 9);
  EXPECT_EQ(h.files().save->count("flag5"), 1u);
  EXPECT_EQ(h.files().game.count("flag5"), 0u);
  EXPECT_EQ(h.files().save->size(), 2u);
}

// A save that cannot be written leaves the slot file as it was, says so, and the script goes on.
TEST(SlotFile, AFailedSaveLeavesTheOldFileAndTheScriptGoesOn) {
  EngineHarness h;
  const Bytes old(block_size, 0xEE);
  h.add_file("flag6", old);
  h.add_file("flag6.tmp/in_the_way", {});  // a directory where the temporary file would go
  const ScriptRun r = h.run(script("SAVE_LOAD 1, 6\nLET B = 1"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('B'), 1);
  EXPECT_EQ(h.files().game.at("flag6"), old);
  EXPECT_NE(r.diagnostics.find("not saved in flag6"), std::string::npos) << r.diagnostics;
}

// Slots whose character is not a letter or a digit save and load nothing; letters work. The
// procedure table lies outside the block, so the restarted script sees that it ran once.
TEST(SlotFile, OnlyLettersAndDigitsNameASlotFile) {
  struct Case {
    uint16_t slot;
    const char* file;  // nullptr: refused
  };
  const Case cases[] = {{0, "flag0"},    {9, "flag9"},     {0x11, "flagA"}, {0x2A, "flagZ"},
                        {0x31, "flaga"}, {0x100, "flag0"}, {10, nullptr},   {0x2B, nullptr},
                        {0xFF, nullptr}, {0xFE, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EngineHarness h;
    const std::string slot = std::to_string(c.slot);
    const ScriptRun r =
        h.run(script("IF word(" + std::to_string(layout::proc_table) +
                     ", 5) == 0 {\nDEFPROC 5, { LET Q = 1 }\nSAVE_LOAD 1, " + slot +
                     "\nSAVE_LOAD 2, " + slot + "\nSAVE_LOAD 0, " + slot + "\n}\nLET B = 1"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('B'), 1);
    if (c.file == nullptr) {
      EXPECT_EQ(h.files().game.size(), 1u);  // start.scr alone
      EXPECT_NE(r.diagnostics.find("not a letter or digit"), std::string::npos) << r.diagnostics;
      continue;
    }
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(h.files().game.count(c.file), 1u);
    EXPECT_EQ(r.byte(layout::save_slot_name + 4), c.file[4]);
  }
}

TEST(SlotFile, LoadingAMissingSlotLoadsNothingAndGoesOn) {
  for (const char* sub : {"0", "2"}) {
    SCOPED_TRACE(sub);
    EngineHarness h;
    const ScriptRun r =
        h.run(script("LET A = 4\nSAVE_LOAD " + std::string(sub) + ", 5\nLET B = A"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('B'), 4);
    EXPECT_NE(r.diagnostics.find("no saved game in flag5"), std::string::npos) << r.diagnostics;
  }
}

// A file shorter than the block is the fatal file error; of a longer one only the block is read.
TEST(SlotFile, AShortFileIsFatalALongOneIsReadUpToTheBlock) {
  {
    EngineHarness h;
    h.add_file("flag6", Bytes(100, 0));
    const ScriptRun r = h.run(script("SAVE_LOAD 2, 6\nLET B = 1"));
    EXPECT_EQ(r.status, ExitStatus::file_error);
    EXPECT_EQ(r.var('B'), 0);
    EXPECT_NE(r.console.find("flag6\r\n"), std::string::npos) << r.console;
    EXPECT_NE(r.diagnostics.find("100 bytes"), std::string::npos) << r.diagnostics;
  }
  {
    EngineHarness h;
    Bytes block = fresh_block();
    put_word(block, var_field('A'), 12);
    Bytes file = block;
    file.insert(file.end(), 64, 0x77);  // would run over the engine variables behind the block
    h.add_file("flag6", file);
    const ScriptRun r = h.run(script("SAVE_LOAD 2, 6\nLET B = A"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('B'), 12);
    EXPECT_EQ(text_at(r, layout::cmd_word1), "start.scr");
  }
}

}  // namespace
}  // namespace velmo::test
