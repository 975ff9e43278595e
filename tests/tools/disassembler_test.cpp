// The disassembler: compiled scripts shown as source, data where no statement can be shown,
// and any bytes at all shown as source that assembles to them again.
#include "tools/disasm/disassembler.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "format/statement_table.h"
#include "format/system_names.h"
#include "tools/asm/assembler.h"

namespace velmo::tools {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t code_start = 258;

// A script whose code starts right after the dictionary (or after `data`).
Bytes script(const Bytes& code, const std::vector<std::pair<int, uint16_t>>& dictionary = {},
             const Bytes& data = {}) {
  Bytes b(code_start, 0);
  const size_t offset = code_start + data.size();
  b[0] = static_cast<uint8_t>(offset);
  b[1] = static_cast<uint8_t>(offset >> 8);
  for (const auto& [i, entry] : dictionary) {
    b[2 + 2 * i] = static_cast<uint8_t>(entry >> 8);
    b[3 + 2 * i] = static_cast<uint8_t>(entry);
  }
  b.insert(b.end(), data.begin(), data.end());
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

// What follows `.code`.
std::string code_lines(const DisassemblyResult& r) {
  const size_t at = r.source.find(".code\n");
  return at == std::string::npos ? "(no .code)" : r.source.substr(at + 6);
}

bool assembler_built() {
  static const bool built = assemble(".code\nEND\n").ok();
  return built;
}

// The disassembly assembles to the same bytes (once there is an assembler to ask).
void expect_round_trip(const Bytes& bytes, const std::string& source) {
  if (!assembler_built()) return;
  const AssemblyResult a = assemble(source);
  std::string errors;
  for (const SourceError& e : a.errors) errors += format_error("out", e) + "\n";
  ASSERT_TRUE(a.ok()) << errors << source;
  EXPECT_EQ(a.bytes, bytes) << source;
}

// The dictionary the table's scripts use: two entries hold あ, one a one-byte code.
const std::vector<std::pair<int, uint16_t>> table_dictionary = {
    {0, 0x82A0}, {1, 0x8ABF}, {2, 0x82A0}, {3, 0x0041}};

std::string text_delay() {
  return std::string(format::find_system_name("text_delay")->name);
}

struct Case {
  const char* name;
  Bytes code;
  std::string expected;  // the lines after .code
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"let", {0x0C, 0x41, 0x37, 0x03, 0x00}, "LET A = 7\nEND\n"},
      {"precedence",
       {0x0C, 0x42, 0x41, 0x33, 0x32, 0x20, 0x22, 0x03, 0x0C, 0x42, 0x41, 0x33, 0x22, 0x32, 0x20,
        0x03, 0x00},
       "LET B = A * (3 + 2)\nLET B = A * 3 + 2\nEND\n"},
      {"left associative",
       {0x0C, 0x41, 0x41, 0x42, 0x43, 0x21, 0x21, 0x03, 0x0C, 0x41, 0x41, 0x42, 0x21, 0x43, 0x21,
        0x03, 0x00},
       "LET A = A - (B - C)\nLET A = A - B - C\nEND\n"},
      {"logic and comparisons",
       {0x0C, 0x41, 0x41, 0x42, 0x2A, 0x31, 0x27, 0x03, 0x0C, 0x41, 0x41, 0x42, 0x43,
        0x26, 0x25, 0x03, 0x0C, 0x41, 0x41, 0x42, 0x25, 0x43, 0x26, 0x03, 0x0C, 0x41,
        0x41, 0x42, 0x29, 0x41, 0x42, 0x28, 0x22, 0x23, 0x24, 0x03, 0x00},
       "LET A = A < B == 1\nLET A = A | B & C\nLET A = (A | B) & C\n"
       "LET A = postfix(41 42 29 41 42 28 22 23 24 03)\nEND\n"},
      {"constant forms",
       {0x0C, 0x41, 0x07, 0x50, 0x03, 0x0C, 0x41, 0x08, 0x04, 0x02, 0x03, 0x0C,
        0x41, 0x09, 0x3C, 0xFC, 0xFC, 0x03, 0x0C, 0x41, 0x09, 0xFC, 0xFC, 0xFC,
        0x03, 0x0C, 0x41, 0x07, 0x52, 0x03, 0x0C, 0x41, 0x07, 0x02, 0x03, 0x00},
       "LET A = 20\nLET A = 64\nLET A = 65535\nLET A = const(09 FC FC FC)\n"
       "LET A = const(07 52)\nLET A = const(07 02)\nEND\n"},
      {"operand calls",
       {0x0C, 0x41, 0x2D, 0x33, 0x2F, 0x36, 0x20, 0x41, 0x31, 0x20, 0x2E, 0x20, 0x03, 0x0C, 0x41,
        0x4E, 0x32, 0x2B, 0x4E, 0x31, 0x2C, 0x20, 0x03, 0x0C, 0x41, 0x09, 0x38, 0x24, 0x58, 0x38,
        0x2B, 0x03, 0x0C, 0x41, 0x09, 0x38, 0x24, 0x58, 0x07, 0x22, 0x2B, 0x03, 0x00},
       "LET A = flag(3) + random(6) + flag_at(A + 1)\nLET A = word(N, 2) + byte(N, 1)\n"
       "LET A = sys(" +
           text_delay() + ")\nLET A = word(57942, const(07 22))\nEND\n"},
      {"ill-formed expressions",
       {0x0C, 0x41, 0x41, 0x20, 0x03, 0x0C, 0x41, 0x03, 0x0C, 0x41,
        0x41, 0x42, 0x03, 0x0C, 0x41, 0x2D, 0x07, 0x52, 0x03, 0x00},
       "LET A = postfix(41 20 03)\nLET A = postfix(03)\nLET A = postfix(41 42 03)\n"
       "LET A = postfix(2D 07 52 03)\nEND\n"},
      {"variables",
       {0x0C, 0x40, 0x30, 0x03, 0x0C, 0x5B + 8, 0x34, 0x03, 0x0C, 0x7F,
        0x31, 0x03, 0x0D, 0x55, 0x4E, 0x03,     0x31, 0x03, 0x02, 0x32,
        0x03, 0x0E, 0x55, 0x30, 0x03, 0x07,     0x40, 0x03, 0x00},
       "LET @ = 0\nLET " + text_delay() +
           " = 4\nLET var(0x7F) = 1\nWORD_STORE U[N] = 1, 2\nBYTE_STORE U[0] = 16\nEND\n"},
      {"flags",
       {0x0A, 0x35, 0x3F, 0x03, 0x02, 0x37, 0x03, 0x0B, 0x41, 0x31, 0x20, 0x03, 0x30, 0x03, 0x00},
       "SET_FLAGS 5, 15, 7\nSET_FLAGS_AT A + 1, 0\nEND\n"},
      {"if chain",
       {0x0F, 0x41, 0x31, 0x27, 0x03, 0x01, 0x0C, 0x42, 0x31, 0x03, 0x00, 0x02, 0x0F, 0x41, 0x32,
        0x27, 0x03, 0x01, 0x00, 0x02, 0x01, 0x02, 0x00, 0x0F, 0x30, 0x03, 0x01, 0x00, 0x00},
       "IF A == 1 {\n  LET B = 1\n} ELSE IF A == 2 {\n} ELSE {\n  STOP\n}\nIF 0 {\n}\nEND\n"},
      {"while forms",
       {0x1B, 0x02, 0x41, 0x33, 0x2A, 0x03, 0x01, 0x1C, 0x1D, 0x00, 0x04, 0x10,
        0x02, 0x31, 0x03, 0x01, 0x04, 0x11, 0x04, 0x12, 0x00, 0x1B, 0x41, 0x31,
        0x03, 0x01, 0x00, 0x04, 0x10, 0x41, 0x31, 0x03, 0x01, 0x00, 0x00},
       "WHILE A < 3 {\n  CONTINUE\n  BREAK\n}\nWHILE<long> 1 {\n  CONTINUE<long>\n  BREAK<long>\n"
       "}\nWHILE<skip=0x41> 1 {\n}\nWHILE<long, skip=0x41> 1 {\n}\nEND\n"},
      {"argument lists",
       {0x16, 0x16, 0x07, 0x50, 0x03, 0x04, 0x1C, 0x06, 0x61, 0x2E, 0x64, 0x06, 0x02, 0x09,
        0x20, 0x02, 0x02, 0x03, 0x12, 0x35, 0x03, 0x02, 0x01, 0x13, 0x33, 0x03, 0x00, 0x02,
        0x33, 0x03, 0x04, 0x1D, 0x04, 0x24, 0x33, 0x03, 0x02, 0x32, 0x03, 0x00},
       "WAIT\nWAIT 20\nLOAD_DATA \"a.d\", 32768\nDEFPROC 5, {\n  CALLPROC 3\n}, 3\nLOAD_IMAGE\n"
       "MUSIC 3, 2\nEND\n"},
      {"text arguments",
       {0x04, 0x1E, 0x06, 0x8A, 0xBF, 0x22, 0x5C, 0xB1, 0x0A, 0x81, 0x93, 0x81, 0x06, 0x00},
       "CHAIN \"漢\\\"\\x5Cｱ\\x0A％\\x81\"\nEND\n"},
      {"short and long menu forms",
       {0x1E, 0x07, 0xA0, 0x03, 0x04, 0x14, 0x31, 0x03, 0x00},
       "MENU_LOOP 40\nMENU_ITEMS<long> 1\nEND\n"},
      {"item list",
       {0x1E, 0x01, 0x06, 0x59, 0x65, 0x73, 0x06, 0x02, 0x0F, 0x41, 0x30,
        0x29, 0x03, 0x80, 0x60, 0x41, 0x06, 0x21, 0x06, 0x02, 0x00, 0x00},
       "MENU_LOOP items {\n  \"Yes\"\n  | [A > 0] \"あ\" .byte 0x60, 0x41\n  \"!\"\n  |\n}\nEND\n"},
      {"item list that is code",
       {0x1E, 0x01, 0x0C, 0x41, 0x30, 0x03, 0x00, 0x00},
       "MENU_LOOP {\n  LET A = 0\n}\nEND\n"},
      {"one-byte runs",
       {0x06, 0x48, 0x69, 0x06, 0x06, 0x22, 0x5C, 0x7E, 0xB1, 0x0A, 0x80, 0x06, 0x06, 0x06, 0x00},
       "\"Hi\"\n\"\\\"\\x5C\\x7Eｱ\\x0A\\x80\"\n\"\"\nEND\n"},
      {"two-byte characters",
       {0x80, 0x62, 0xA2, 0x61, 0x93, 0x81, 0x82, 0x83, 0x84, 0x62, 0xA0, 0x60, 0x41, 0x6A, 0xBF,
        0x00},
       "\"あい\\n漢\"\n.byte 0x82\n.byte 0x83\n.byte 0x84\n.byte 0x62, 0xA0\n.byte 0x60, 0x41\n"
       ".byte 0x6A, 0xBF\nEND\n"},
      {"nested blocks",
       {0x01, 0x06, 0x41, 0x06, 0x01, 0x02, 0x00, 0x00, 0x02},
       "{\n  \"A\"\n  {\n    STOP\n  }\n}\nSTOP\n"},
  };
  return table;
}

TEST(Disassembler, TypicalScripts) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = script(c.code, table_dictionary);
    const DisassemblyResult r = disassemble(bytes);
    EXPECT_EQ(code_lines(r), c.expected);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().message;
    expect_round_trip(bytes, r.source);
  }
}

// The disassembly of an assembled source, without its first line; it must give the bytes back.
std::string disassembled(const std::string& source) {
  const AssemblyResult a = assemble(source);
  EXPECT_TRUE(a.ok()) << source;
  const DisassemblyResult r = disassemble(a.bytes);
  expect_round_trip(a.bytes, r.source);
  return r.source.substr(r.source.find('\n') + 1);
}

struct Shown {
  const char* name;
  std::string source;
  std::string expected;  // the disassembly after its first line
};

TEST(Disassembler, WhatTheScriptReachesByOffsetIsShownUnderALabel) {
  const std::vector<Shown> table = {
      {"blocks, texts, tables, names and loaded data",
       "greeting:\n\"Hi\"\nSTOP\ndoors:\n.hitrect 1, 0, 0, 10, 20\n.hitend\nsub:\n"
       ".sjisz \"SUB.SCR\"\n.code\nDEFPROC 5, proc\nSET_HOTKEY 1, proc\nTEXT_AT greeting\n"
       "HIT_TEST doors, 1, 2\nCALL_SCRIPT sub\nLET T = doors\nLOAD_DATA \"X.DAT\", buffer\n"
       "IF A {\n  inner:\n  \"in\"\n}\nDEFPROC 6, inner\nEND\nproc:\n{\n  \"P\"\n}\nbuffer:\n"
       ".fill 4, 0\n",
       "text_0102:\n\"Hi\"\nSTOP\ntable_0107:\n.hitrect 1, 0, 0, 10, 20\n.hitend\nname_0113:\n"
       ".sjisz \"SUB.SCR\"\n.code\nDEFPROC 5, block_0171\nSET_HOTKEY 1, block_0171\n"
       "TEXT_AT text_0102\nHIT_TEST table_0107, 1, 2\nCALL_SCRIPT name_0113\n"
       "LET T = table_0107\nLOAD_DATA \"X.DAT\", data_0176\nIF A {\n  at_0162:\n  \"in\"\n}\n"
       "DEFPROC 6, at_0162\nEND\nblock_0171:\n{\n  \"P\"\n}\ndata_0176:\n"
       ".byte 0x00, 0x00, 0x00, 0x00\n"},
      {"file names by offset, and where a picture is read",
       "n1:\n.sjisz \"A.SCR\"\nn2:\n.sjisz \"B.PIC\"\nn3:\n.sjisz \"C.DAT\"\n.code\nCHAIN n1\n"
       "LOAD_IMAGE n2\nLOAD_DATA n3, buf\nLET image_load_offset = buf\nEND\nbuf:\n.fill 8, 0\n",
       "name_0102:\n.sjisz \"A.SCR\"\nname_0108:\n.sjisz \"B.PIC\"\nname_010E:\n.sjisz \"C.DAT\"\n"
       ".code\nCHAIN name_0102\nLOAD_IMAGE name_0108\nLOAD_DATA name_010E, data_0137\n"
       "LET image_load_offset = data_0137\nEND\ndata_0137:\n"
       ".byte 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00\n"},
      {"animation data, and bytes that are none",
       "cels:\n.anim {\n  cel copy dst=1 src=1 x1=2 y1=300 x2=9 y2=399 to_x=10 to_y=20\n"
       "  cel keyed x2=5\n  cel swap src=1\n  cel erase y2=7\n"
       "  cel composite bg=1 sprite=1 dst=1 x1=10 x2=19 y2=99 bg_x=3 bg_y=4 to_x=30 to_y=200\n"
       "  cel colour index=8 value=0x0FFF\n  cel palette colours=0x0001, 0x0002, 0x0003, 0x0004, "
       "0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F, "
       "0x0FFF\n  program walk {\n    LOOP_A 3\n    CEL 0\n    NEXT_A\n    LOOP_B 2\n"
       "    CEL 200\n    NEXT_B\n    YIELD\n    DELAY 9\n    END\n  }\n  program {\n  }\n"
       "  program {\n    RESTART\n    END<ff>\n  }\n}\nodd:\n.byte 1, 9, 0, 0x70\n"
       "past:\n.byte 2, 5, 0, 0x40, 0, 0x14\n.code\nLET anim_base = cels\nLET anim_base = odd\n"
       "LET anim_base = past\nEND\n",
       "anim_0102:\n.anim {\n  cel copy dst=1 src=1 x1=2 y1=300 x2=9 y2=399 to_x=10 to_y=20\n"
       "  cel keyed x2=5\n  cel swap src=1\n  cel erase y2=7\n"
       "  cel composite bg=1 sprite=1 dst=1 x1=10 x2=19 y2=99 bg_x=3 bg_y=4 to_x=30 to_y=200\n"
       "  cel colour index=8 value=0x0FFF\n  cel palette colours=0x0001, 0x0002, 0x0003, 0x0004, "
       "0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F, "
       "0x0FFF\n  program {\n    LOOP_A 3\n    CEL 0\n    NEXT_A\n    LOOP_B 2\n"
       "    CEL 200\n    NEXT_B\n    YIELD\n    DELAY 9\n    END\n  }\n  program {\n  }\n"
       "  program {\n    RESTART\n    END<ff>\n  }\n}\nanim_01FE:\n.byte 0x01, 0x09, 0x00, 0x70\n"
       "anim_0202:\n.byte 0x02, 0x05, 0x00, 0x40, 0x00, 0x14\n.code\n"
       "LET anim_base = anim_0102\nLET anim_base = anim_01FE\nLET anim_base = anim_0202\nEND\n"},
      {"the code that a deferred reload enters keeps its offset",
       ".org 0x400\n.code\n{\n  LET reload_countdown = 1\n}\nEND\n",
       ".org 0x0400\n.code\n{\n  LET reload_countdown = 1\n}\nEND\n"},
      {"a block that a deferred reload enters keeps its offset",
       ".code\nDEFPROC 50, swap\nCALLPROC 50\nEND\n.org 0x300\nswap:\n{\n"
       "  LET reload_countdown = 1\n}\n",
       ".code\nDEFPROC 50, block_0300\nCALLPROC 50\nEND\n.org 0x0300\nblock_0300:\n{\n"
       "  LET reload_countdown = 1\n}\n"},
      {"offsets in a shorter form than a label's stay numbers, their targets in place",
       ".code\nTEXT_AT 258\nDEFPROC 3, 300\nEND\n.org 300\n{\n}\n",
       ".code\n; 258 is the offset of at_0102, kept as a number in its shorter form\nat_0102:\n"
       "TEXT_AT 258\n; 300 is the offset of block_012C, kept as a number in its shorter form\n"
       "DEFPROC 3, 300\nEND\n.org 0x012C\nblock_012C:\n{\n}\n"},
      {"data before the code that nothing names keeps its offset",
       "t:\n\"Hi\"\nSTOP\n.byte 1, 2, 3\n.code\nTEXT_AT t\nEND\n",
       "text_0102:\n\"Hi\"\nSTOP\n; data that no statement names; it keeps its offset\n"
       ".org 0x0107\n.byte 0x01, 0x02, 0x03\n.code\nTEXT_AT text_0102\nEND\n"},
      {"system places by name",
       ".code\nWORD_STORE @[8] = 10\nBYTE_STORE @[42] = 22\nLET A = byte(0xE256, 18)\n"
       "TEXT_AT word(menu_slot_table, 2)\nEND\n",
       ".code\n; @[8] is text_delay\nWORD_STORE @[8] = 10\n; @[42] is line_height\n"
       "BYTE_STORE @[42] = 22\n; byte(57942, 18) is mode_flags\nLET A = byte(57942, 18)\n"
       "TEXT_AT word(menu_slot_table, 2)\nEND\n"},
  };
  for (const Shown& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(disassembled(c.source), c.expected);
  }
}

TEST(Disassembler, ANumberThatMayBeAnOffsetSaysSo) {
  // 5000 lies in the file, but nothing there is an item: it may be a number or an offset.
  const std::string shown = disassembled(".code\nLET A = 5000\nLET B = 0xF000\nEND\n.org 5002\n");
  EXPECT_NE(shown.find("; 5000 may be an offset into the script; kept as a number\nLET A = 5000\n"),
            std::string::npos)
      << shown;
  // 0xF000 lies outside it.
  EXPECT_EQ(shown.find("61440 may be"), std::string::npos) << shown;
}

TEST(Disassembler, HeaderDictionaryAndDataBeforeTheCode) {
  const Bytes bytes = script({0x00}, {{0, 0x82A0}, {5, 0x0041}}, {0x41, 0x00, 0xFF});
  const DisassemblyResult r = disassemble(bytes);
  std::istringstream lines(r.source);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first.substr(0, 2), "; ");
  EXPECT_EQ(r.source.substr(first.size() + 1),
            ".dict 0 = 0x82A0  ; あ\n.dict 5 = 0x0041\n.byte 0x41, 0x00, 0xFF\n.code\nEND\n");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].offset, code_start);
  expect_round_trip(bytes, r.source);
}

struct Fallback {
  const char* name;
  Bytes code;
  std::string expected;
  std::vector<uint32_t> warned;  // offsets from the start of the code
};

TEST(Disassembler, DataWhereNoStatementCanBeShown) {
  const std::vector<Fallback> fallbacks = {
      {"no statement at the outermost level",
       {0x0C, 0x41, 0x37, 0x03, 0x05, 0x41, 0x00},
       "LET A = 7\n.byte 0x05, 0x41, 0x00\n",
       {4}},
      {"bytes after END", {0x00, 0x41, 0x01}, "END\n.byte 0x41, 0x01\n", {1}},
      {"no END", {0x0C, 0x41, 0x37, 0x03}, "LET A = 7\n", {4}},
      {"a list that ends with a separator: the engine goes on",
       {0x16, 0x35, 0x03, 0x02, 0x0C, 0x41, 0x30, 0x03, 0x00},
       ".byte 0x16, 0x35, 0x03, 0x02\nLET A = 0\nEND\n",
       {0}},
      {"no statement inside a block: data with the nested pairs as braces",
       {0x01, 0x0C, 0x41, 0x30, 0x03, 0x05, 0x01, 0x41, 0x00, 0x42, 0x00, 0x00},
       "{\n  LET A = 0\n  .byte 0x05\n  {\n    .byte 0x41\n  }\n  .byte 0x42\n}\nEND\n",
       {5, 7}},
      {"a block byte inside a statement inside a block",
       {0x01, 0x0C, 0x41, 0x07, 0x00, 0x03, 0x00, 0x00},
       "{\n  .byte 0x0C, 0x41, 0x07\n}\n.byte 0x03, 0x00, 0x00\n",
       {1, 5}},
      {"a block with no end",
       {0x0F, 0x31, 0x03, 0x01, 0x41},
       ".byte 0x0F, 0x31, 0x03, 0x01, 0x41\n",
       {0}},
      {"a 0x02 that the engine reads as part of the IF before it",
       {0x01, 0x0F, 0x41, 0x03, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00},
       "{\n  IF A {\n  } ELSE {\n  }\n  .byte 0x02\n}\nEND\n",
       {9}},
      {"the same at the outermost level",
       {0x0F, 0x41, 0x03, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x41},
       "IF A {\n} ELSE {\n}\n.byte 0x02\n.byte 0x41\n",
       {8, 9}},
      {"a list that ends with a separator inside a block",
       {0x01, 0x16, 0x31, 0x03, 0x02, 0x00, 0x00},
       "{\n  .byte 0x16, 0x31, 0x03, 0x02\n}\nEND\n",
       {1}},
  };
  for (const Fallback& f : fallbacks) {
    SCOPED_TRACE(f.name);
    const Bytes bytes = script(f.code);
    const DisassemblyResult r = disassemble(bytes);
    EXPECT_EQ(code_lines(r), f.expected);
    std::vector<uint32_t> warned;
    for (const DisassemblyWarning& w : r.warnings) warned.push_back(w.offset - code_start);
    EXPECT_EQ(warned, f.warned);
    expect_round_trip(bytes, r.source);
  }
}

TEST(Disassembler, FilesWithoutAHeaderAreData) {
  const std::vector<Bytes> files = {
      {},
      {0x41},
      Bytes(257, 0x30),
      [] {  // code_offset inside the dictionary
        Bytes b(300, 0);
        b[0] = 0x10;
        return b;
      }(),
      [] {  // code_offset beyond the file
        Bytes b(300, 0);
        b[0] = 0x2D;
        b[1] = 0x01;
        return b;
      }(),
  };
  for (const Bytes& b : files) {
    SCOPED_TRACE(b.size());
    const DisassemblyResult r = disassemble(b);
    EXPECT_NE(r.source.find("\n.format data\n"), std::string::npos) << r.source;
    EXPECT_EQ(r.source.find(".code"), std::string::npos);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_EQ(r.warnings[0].offset, 0u);
    expect_round_trip(b, r.source);
  }
}

TEST(Disassembler, BlocksNestedTooDeepForTheAssemblerAreData) {
  Bytes code(150, 0x01);
  code.insert(code.end(), 151, 0x00);
  const Bytes bytes = script(code);
  const DisassemblyResult r = disassemble(bytes);
  EXPECT_EQ(code_lines(r).substr(0, 11), ".byte 0x01,");
  EXPECT_EQ(code_lines(r).find('{'), std::string::npos);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_EQ(r.warnings[0].offset, code_start);
  expect_round_trip(bytes, r.source);
}

TEST(Disassembler, ExpressionsNestedTooDeepForTheAssemblerArePostfix) {
  for (const int operands : {50, 150}) {
    SCOPED_TRACE(operands);
    // A - (A - (A - ...)): each operand one level deeper.
    Bytes code = {0x0C, 0x41};
    code.insert(code.end(), static_cast<size_t>(operands), 0x41);
    code.insert(code.end(), static_cast<size_t>(operands - 1), 0x21);
    code.insert(code.end(), {0x03, 0x00});
    const Bytes bytes = script(code);
    const std::string shown = code_lines(disassemble(bytes));
    EXPECT_EQ(shown.substr(0, 16), operands < 100 ? "LET A = A - (A -" : "LET A = postfix(");
    expect_round_trip(bytes, disassemble(bytes).source);
  }
}

// Every line is one of the forms the disassembler writes, and the braces pair up.
void expect_well_formed(const std::string& source) {
  static const std::regex forms[] = {
      std::regex(R"(\.dict \d+ = 0x[0-9A-F]{4}(  ; .+)?)"),
      std::regex(R"(\.byte 0x[0-9A-F]{2}(, 0x[0-9A-F]{2}){0,15})"),
      std::regex(R"(\.code|\.format data|END|STOP|\{|\}.*)"),
      std::regex(R"(".*)"),
      std::regex(R"((\| ?)?(\[.*\])?( ?".*| ?\.byte .*)?)"),
      std::regex(R"(([A-Z_]+)(<(long|skip=0x[0-9A-F]{2}|long, skip=0x[0-9A-F]{2})>)?( .*)?)"),
  };
  std::istringstream in(source);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line.substr(0, 2), "; ");
  int open = 0;
  while (std::getline(in, line)) {
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) {
      EXPECT_TRUE(line.empty()) << "blanks only: '" << line << "'";
      continue;
    }
    EXPECT_EQ(indent % 2, 0u) << line;
    const std::string body = line.substr(indent);
    bool known = false;
    for (size_t f = 0; f + 1 < std::size(forms); ++f)
      known = known || std::regex_match(body, forms[f]);
    std::smatch m;
    if (!known && std::regex_match(body, m, forms[std::size(forms) - 1])) {
      known = m[1] == "IF" || format::statement_named(m[1].str()) != nullptr;
    }
    EXPECT_TRUE(known) << line;
    if (body[0] == '}') --open;
    EXPECT_GE(open, 0) << line;
    EXPECT_EQ(static_cast<int>(indent), 2 * open) << line;
    if (body.back() == '{') ++open;
  }
  EXPECT_EQ(open, 0);
}

void expect_shown_and_back(const Bytes& b) {
  const DisassemblyResult r = disassemble(b);
  expect_well_formed(r.source);
  expect_round_trip(b, r.source);
}

TEST(Disassembler, AnyBytesAtAll) {
  expect_shown_and_back(Bytes(600, 0x00));
  expect_shown_and_back(Bytes(600, 0xFF));
  Bytes zero_code(600, 0x00);
  zero_code[0] = 0x02;
  zero_code[1] = 0x01;
  expect_shown_and_back(zero_code);
  Bytes ff_code(600, 0xFF);
  ff_code[0] = 0x02;
  ff_code[1] = 0x01;
  expect_shown_and_back(ff_code);

  // Every cut of a script that uses most of the format.
  Bytes full = script({}, table_dictionary);
  for (const Case& c : cases()) {
    full.insert(full.end(), c.code.begin(), c.code.end() - 1);
  }
  for (size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    expect_shown_and_back(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
  }

  std::mt19937 random(20240521);
  // Bytes that statements are made of, so that the random scripts reach far into the format.
  const Bytes alphabet = {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0C,
                          0x0D, 0x0F, 0x10, 0x12, 0x16, 0x1B, 0x1C, 0x1E, 0x1F, 0x20, 0x21,
                          0x22, 0x25, 0x27, 0x2A, 0x2B, 0x2D, 0x2E, 0x2F, 0x30, 0x35, 0x41,
                          0x42, 0x40, 0x61, 0x62, 0x80, 0x81, 0x82, 0x93, 0xA0, 0xB1};
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    Bytes b;
    const size_t n = random() % 700;
    if (i % 2 == 0) {
      for (size_t k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(random()));
    } else {
      Bytes code;
      for (size_t k = 0; k < n; ++k) code.push_back(alphabet[random() % alphabet.size()]);
      b = script(code, table_dictionary);
    }
    expect_shown_and_back(b);
  }
}

}  // namespace
}  // namespace velmo::tools
