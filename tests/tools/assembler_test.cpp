// The assembler: source text to the exact bytes the engine reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/stream_bytes.h"
#include "format/system_names.h"
#include "tools/asm/assembler.h"

namespace velmo::tools {
namespace {

using format::find_system_name;
using format::system_word_variable;

using Bytes = std::vector<uint8_t>;

std::string report(const AssemblyResult& r) {
  std::string s;
  for (const SourceError& e : r.errors) s += format_error("src", e) + "\n";
  return s;
}

// The whole file; a failure names the errors.
Bytes assembled(const std::string& source) {
  const AssemblyResult r = assemble(source);
  EXPECT_TRUE(r.ok()) << report(r) << source;
  return r.bytes;
}

size_t code_offset(const Bytes& b) {
  return b.size() < 2 ? 0 : static_cast<size_t>(b[0] | b[1] << 8);
}

// The bytes from code_offset on.
Bytes code_of(const std::string& source) {
  const Bytes b = assembled(source);
  // 258 is the offset word plus 128 dictionary words. Returning nothing for a shorter file makes
  // the comparison fail instead of building iterators past the end.
  if (b.size() < 258 || code_offset(b) > b.size()) return {};
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(code_offset(b)), b.end());
}

// Entries are stored high byte first, unlike the offset word: 8A BF reads as 0x8ABF. i must be 0
// to 127 and b at least 258 bytes long.
uint16_t dict_entry(const Bytes& b, int i) {
  return static_cast<uint16_t>(b[2 + 2 * static_cast<size_t>(i)] << 8 |
                               b[3 + 2 * static_cast<size_t>(i)]);
}

struct CodeCase {
  const char* source;  // after `.code`
  Bytes code;
};

void expect_code(const CodeCase& c) {
  EXPECT_EQ(code_of(std::string(".code\n") + c.source), c.code) << c.source;
}

TEST(Assembler, WorkedExamplesOfTheEngineDocumentation) {
  const Bytes file = assembled(".dict 0 = \"漢\"\n.code\n\"HI\\n漢\"\nEND\n");
  ASSERT_EQ(file.size(), 266u);
  EXPECT_EQ(code_offset(file), 258u);
  EXPECT_EQ(dict_entry(file, 0), 0x8ABF);
  for (int i = 1; i < 128; ++i) EXPECT_EQ(dict_entry(file, i), 0) << i;
  // 06 opens and closes a run of one-byte characters. Outside it a two-byte character has 0x20
  // taken from its lead byte, so the line break, written as 0x8193, is 61 93. 0x80 + 0 names
  // dictionary entry 0, the 漢, and the last byte is END.
  EXPECT_EQ(Bytes(file.begin() + 258, file.end()),
            (Bytes{0x06, 0x48, 0x49, 0x06, 0x61, 0x93, 0x80, 0x00}));

  // Numbers up to 15 are the byte 0x30 + n. Larger ones follow a prefix in groups of at most six
  // bits, shifted left by two: 0xE256 splits into 14, 9 and 22, giving 09 38 24 58. 03 ends an
  // expression, 02 joins arguments and the ELSE block, and 01 and 00 enclose a block.
  const CodeCase cases[] = {
      {"IF A {\n  \"０\"\n} ELSE {\n  \"１\"\n}",
       {0x0F, 0x41, 0x03, 0x01, 0x62, 0x4F, 0x00, 0x02, 0x01, 0x62, 0x50, 0x00}},
      {"SET_FLAGS 5, 15, 7", {0x0A, 0x35, 0x3F, 0x03, 0x02, 0x37, 0x03}},
      {"WORD_STORE @[8] = 10", {0x0D, 0x40, 0x38, 0x03, 0x3A, 0x03}},
      {"LET A = 0xE256", {0x0C, 0x41, 0x09, 0x38, 0x24, 0x58, 0x03}},
      {"CALLPROC 5, \"AB\", {\n}",
       {0x13, 0x35, 0x03, 0x02, 0x06, 0x41, 0x42, 0x06, 0x02, 0x01, 0x00}},
      {"LET A = 5 - 3", {0x0C, 0x41, 0x35, 0x33, 0x21, 0x03}},
  };
  for (const CodeCase& c : cases) expect_code(c);
}

TEST(Assembler, EveryStatementForm) {
  // The variable byte comes from the name table, so the case follows a change there; the name must
  // exist, since the result is dereferenced at once.
  const uint8_t text_delay = system_word_variable(find_system_name("text_delay")->word);
  // WHILE writes a skip byte after its opcode, 02 unless skip= names another, and <long> replaces
  // the opcode 1B with the pair 04 10. Menu items are joined by 02, and a [condition] becomes 0F,
  // the expression and 03 ahead of its item, with no block of its own.
  const CodeCase cases[] = {
      {"SET_FLAGS_AT A + 1, 0, 0", {0x0B, 0x41, 0x31, 0x20, 0x03, 0x30, 0x03, 0x02, 0x30, 0x03}},
      {"LET A = B * 2", {0x0C, 0x41, 0x42, 0x32, 0x22, 0x03}},
      {"LET text_delay = 4", {0x0C, text_delay, 0x34, 0x03}},
      {"LET var(0x7F) = 1", {0x0C, 0x7F, 0x31, 0x03}},
      {"LET @ = 1", {0x0C, 0x40, 0x31, 0x03}},
      {"WORD_STORE U[N] = 1, 2, 3",
       {0x0D, 0x55, 0x4E, 0x03, 0x31, 0x03, 0x02, 0x32, 0x03, 0x02, 0x33, 0x03}},
      {"BYTE_STORE U[0] = 0x41, 0x42",
       {0x0E, 0x55, 0x30, 0x03, 0x08, 0x04, 0x04, 0x03, 0x02, 0x08, 0x04, 0x08, 0x03}},
      {"IF A == 1 {\n} ELSE IF A == 2 {\n} ELSE {\n}",
       {0x0F, 0x41, 0x31, 0x27, 0x03, 0x01, 0x00, 0x02, 0x0F, 0x41, 0x32, 0x27, 0x03, 0x01, 0x00,
        0x02, 0x01, 0x00}},
      {"WHILE A < 10 {\n  LET A = A + 1\n}",
       {0x1B, 0x02, 0x41, 0x3A, 0x2A, 0x03, 0x01, 0x0C, 0x41, 0x41, 0x31, 0x20, 0x03, 0x00}},
      {"WHILE<long> A < 3 { }", {0x04, 0x10, 0x02, 0x41, 0x33, 0x2A, 0x03, 0x01, 0x00}},
      {"WHILE<skip=0x41> A {\n}", {0x1B, 0x41, 0x41, 0x03, 0x01, 0x00}},
      {"WHILE<long, skip=0x41> A {\n}", {0x04, 0x10, 0x41, 0x41, 0x03, 0x01, 0x00}},
      {"CONTINUE\nBREAK\nBREAK<long>\nCONTINUE<long>", {0x1C, 0x1D, 0x04, 0x12, 0x04, 0x11}},
      {"MENU_LOOP items { \"はい\" | [A > 0] \"いいえ\" }",
       {0x1E, 0x01, 0x62, 0xCD, 0x62, 0xA2, 0x02, 0x0F, 0x41, 0x30, 0x29, 0x03, 0x62, 0xA2, 0x62,
        0xA2, 0x62, 0xA6, 0x00}},
      {"MENU_LOOP items {\n  \"a\" .byte 0x41\n  |\n}",
       {0x1E, 0x01, 0x06, 0x61, 0x06, 0x41, 0x02, 0x00}},
      {"MENU_LOOP items { }", {0x1E, 0x01, 0x00}},
      {"MENU_LOOP 40", {0x1E, 0x07, 0xA0, 0x03}},
      {"MENU_LOOP<long> 40\nMENU_ITEMS 1\nMENU_ITEMS<long> 1",
       {0x04, 0x13, 0x07, 0xA0, 0x03, 0x1F, 0x31, 0x03, 0x04, 0x14, 0x31, 0x03}},
      {"DEFPROC 5, {\n  WAIT\n}", {0x12, 0x35, 0x03, 0x02, 0x01, 0x16, 0x00}},
      {"SET_HOTKEY 1, {\n}, 2", {0x04, 0x20, 0x31, 0x03, 0x02, 0x01, 0x00, 0x02, 0x32, 0x03}},
      {"SET_HOTKEY 1, 0", {0x04, 0x20, 0x31, 0x03, 0x02, 0x30, 0x03}},
      {"CALLPROC 5\nPRINT_NUMBER A", {0x13, 0x35, 0x03, 0x15, 0x41, 0x03}},
      {"WAIT\nWAIT 20", {0x16, 0x16, 0x07, 0x50, 0x03}},
      {"CLEAR_WINDOW\nCLEAR_WINDOW 1\nSET_COLOUR 0x17\nQUERY 1",
       {0x17, 0x17, 0x31, 0x03, 0x18, 0x07, 0x5C, 0x03, 0x19, 0x31, 0x03}},
      {"ANIM_START 2\nWAIT_CLEAR\nANIM 0, 1, 3, 0",
       {0x10, 0x32, 0x03, 0x11, 0x1A, 0x30, 0x03, 0x02, 0x31, 0x03, 0x02, 0x33, 0x03, 0x02, 0x30,
        0x03}},
      {"POINTER 3, 100, 50",
       {0x04, 0x15, 0x33, 0x03, 0x02, 0x08, 0x04, 0x90, 0x03, 0x02, 0x07, 0xC8, 0x03}},
      {"PALETTE 3, 0x0000", {0x04, 0x16, 0x33, 0x03, 0x02, 0x30, 0x03}},
      {"FILL_BOX 0, 300, 79, 399",
       {0x04, 0x17, 0x30, 0x03, 0x02, 0x08, 0x10, 0xB0, 0x03, 0x02, 0x08, 0x04, 0x3C, 0x03, 0x02,
        0x08, 0x18, 0x3C, 0x03}},
      {"INVERT_BOX 1\nCOPY_RECT 1\nSWAP_RECT 1\nKEYED_RECT",
       {0x04, 0x18, 0x31, 0x03, 0x04, 0x19, 0x31, 0x03, 0x04, 0x1A, 0x31, 0x03, 0x04, 0x1B}},
      {"LOAD_DATA \"a.d\", 0x8000",
       {0x04, 0x1C, 0x06, 0x61, 0x2E, 0x64, 0x06, 0x02, 0x09, 0x20, 0x02, 0x02, 0x03}},
      {"LOAD_IMAGE\nCHAIN \"n\"\nCALL_SCRIPT \"漢\\x07\"",
       {0x04, 0x1D, 0x04, 0x1E, 0x06, 0x6E, 0x06, 0x04, 0x1F, 0x06, 0x8A, 0xBF, 0x07, 0x06}},
      {"SAVE_LOAD 1, 3\nSET_ARCHIVE 1, 3",
       {0x04, 0x21, 0x31, 0x03, 0x02, 0x33, 0x03, 0x04, 0x22, 0x31, 0x03, 0x02, 0x33, 0x03}},
      {"MUSIC 3, 2\nTRANSITION 0",
       {0x04, 0x24, 0x33, 0x03, 0x02, 0x32, 0x03, 0x04, 0x25, 0x30, 0x03}},
      {"END\nSTOP\n{\n  STOP\n  {\n  }\n}", {0x00, 0x02, 0x01, 0x02, 0x01, 0x00, 0x00}},
      {"{ \"a\" }", {0x01, 0x06, 0x61, 0x06, 0x00}},
  };
  for (const CodeCase& c : cases) expect_code(c);
}

// The output is postfix, so parentheses leave no byte: (1 + 2) * 3 is 31 32 20 33 22. A | B & C ==
// D compares first and joins with | last, which puts its operators in the order 27 26 25. Equal
// operators group to the left: A - B - C subtracts B first.
TEST(Assembler, ExpressionsKeepTheOrderWrittenAndThePrecedence) {
  // The constants sit at the limits of their forms: up to 15, up to 63 after 07, up to 4095 after
  // 08, and above that after 09. A group of zero bits is written as 02, not 00: 4096 is 09 04 02
  // 02. A bare text_delay is the constant 0xE256 + 2 * 8 = 0xE266, while sys() writes the base,
  // the index 8 and the word operator 2B.
  const CodeCase cases[] = {
      {"1 + 2 * 3", {0x31, 0x32, 0x33, 0x22, 0x20}},
      {"(1 + 2) * 3", {0x31, 0x32, 0x20, 0x33, 0x22}},
      {"A - B - C", {0x41, 0x42, 0x21, 0x43, 0x21}},
      {"A | B & C == D", {0x41, 0x42, 0x43, 0x44, 0x27, 0x26, 0x25}},
      {"A < B + 1", {0x41, 0x42, 0x31, 0x20, 0x2A}},
      {"A > B != C", {0x41, 0x42, 0x29, 0x43, 0x28}},
      {"A / B % C", {0x41, 0x42, 0x23, 0x43, 0x24}},
      {"flag(5) + random(6)", {0x2D, 0x35, 0x2F, 0x36, 0x20}},
      {"flag_at(A + 1)", {0x41, 0x31, 0x20, 0x2E}},
      {"word(B, 2) + byte(B, I)", {0x42, 0x32, 0x2B, 0x42, 0x49, 0x2C, 0x20}},
      {"sys(text_delay)", {0x09, 0x38, 0x24, 0x58, 0x38, 0x2B}},
      {"@ + text_delay", {0x40, 0x09, 0x38, 0x24, 0x98, 0x20}},
      {"const(07 40)", {0x07, 0x40}},
      {"const(09 02 02 3F) + 1", {0x09, 0x02, 0x02, 0x3F, 0x31, 0x20}},
      {"0", {0x30}},
      {"15", {0x3F}},
      {"16", {0x07, 0x40}},
      {"63", {0x07, 0xFC}},
      {"64", {0x08, 0x04, 0x02}},
      {"4095", {0x08, 0xFC, 0xFC}},
      {"4096", {0x09, 0x04, 0x02, 0x02}},
      {"65535", {0x09, 0x3C, 0xFC, 0xFC}},
  };
  for (const CodeCase& c : cases) {
    Bytes want{0x0C, 0x41};
    want.insert(want.end(), c.code.begin(), c.code.end());
    want.push_back(0x03);
    // The string built here lives until the call has returned, which is as long as the case's
    // pointer to it is used.
    expect_code({(std::string("LET A = ") + c.source).c_str(), want});
  }
  // postfix() brings its own closing 03, so it cannot go through the loop, which would add a
  // second.
  expect_code({"LET A = postfix(41 20 03)", {0x0C, 0x41, 0x41, 0x20, 0x03}});
}

TEST(Assembler, TextEncodingChoices) {
  // Neighbouring strings are not merged: "a" "b" closes one run and opens another. Half-width ｱ is
  // the single byte B1 and stays in the run, while 漢 has to leave it. 堯 is EA9F: its lead less
  // 0x20 would be 0xCA, among the dictionary bytes 0x80 to 0xFF, so it goes through an entry
  // unless raw text is on.
  const CodeCase cases[] = {
      {"\"A\"", {0x06, 0x41, 0x06}},
      {"\"\"", {0x06, 0x06}},
      {"\"a\" \"b\"", {0x06, 0x61, 0x06, 0x06, 0x62, 0x06}},
      {"\"aｱ\\x07\"", {0x06, 0x61, 0xB1, 0x07, 0x06}},
      {"\"\\\\\\\"\"", {0x06, 0x5C, 0x22, 0x06}},
      {"\"あ\\n\"", {0x62, 0xA0, 0x61, 0x93}},
      {"\"a漢b\"", {0x06, 0x61, 0x06, 0x6A, 0xBF, 0x06, 0x62, 0x06}},
      {"\"堯堯\"", {0x80, 0x80}},
      {".rawtext on\n\"堯あ\"\n.rawtext off\n\"堯\"", {0xEA, 0x9F, 0x62, 0xA0, 0x80}},
  };
  for (const CodeCase& c : cases) expect_code(c);

  // Explicit entries: the lowest one that holds a character is used, wherever .dict stands,
  // and an entry is allocated only for lead bytes E0h and up, at the lowest free index.
  const Bytes file =
      assembled(".dict 3 = \"あ\"\n.code\n\"あ堯い\\n\"\n.dict 1 = 0x82A0\n.dict 0 = \"\\n\"\n");
  // あ is in entries 3 and 1, and 1 wins, giving 81. 堯 gets entry 2, as 0, 1 and 3 are taken, two
  // of them by lines after the text. い has no entry and stays 62 A2; the line break is entry 0.
  EXPECT_EQ(Bytes(file.begin() + 258, file.end()), (Bytes{0x81, 0x82, 0x62, 0xA2, 0x80}));
  EXPECT_EQ(dict_entry(file, 2), 0xEA9F);
  // Raw text writes no dictionary bytes, even for characters in the dictionary.
  expect_code({".rawtext on\n\"漢\"", {0x6A, 0xBF}});
}

TEST(Assembler, FrequentDictionaryFillsFreeEntries) {
  const Bytes file =
      assembled(".dict frequent\n.dict 1 = \"字\"\n.code\n\"いあ堯あ\" \"あい字\"\n");
  EXPECT_EQ(dict_entry(file, 0), 0xEA9F);  // needed an entry, so it comes first
  EXPECT_EQ(dict_entry(file, 1), 0x8E9A);
  EXPECT_EQ(dict_entry(file, 2), 0x82A0);  // three uses
  EXPECT_EQ(dict_entry(file, 3), 0x82A2);  // two
  EXPECT_EQ(dict_entry(file, 4), 0);
  // With entries for its four characters the text shrinks to one byte a character, with no 06
  // between. Rank goes by use and not by first appearance: い opens the text but is 83, behind あ at
  // 82.
  EXPECT_EQ(Bytes(file.begin() + 258, file.end()),
            (Bytes{0x83, 0x82, 0x80, 0x82, 0x82, 0x83, 0x81}));
}

TEST(Assembler, LabelsNameOffsetsAndMayBeUsedBeforeTheirDefinition) {
  const int px = find_system_name("pointer_x")->word;
  const Bytes file = assembled(
      "greeting: \"Hi\"\n"
      "doors:\n"
      ".hitrect 1, 0, 0, 10, later\n"
      ".hitend\n"
      ".word later, greeting + 1\n"
      ".code\n"
      "TEXT_AT greeting\n"
      "HIT_TEST doors, sys(pointer_x)\n"
      "later: END\n");
  // greeting 258 (4 bytes), doors 262 (10 + 2), words at 274, code at 278.
  ASSERT_EQ(code_offset(file), 278u);
  // The slice starts at doors: five words of the rectangle, FF FF from .hitend, then later and
  // greeting + 1, which is 259, or 03 01 with the low byte first.
  const Bytes table(file.begin() + 262, file.begin() + 278);
  // later = 278 + 6 (TEXT_AT) + 15 (HIT_TEST) = 299 = 0x12B.
  EXPECT_EQ(table,
            (Bytes{1, 0, 0, 0, 0, 0, 10, 0, 0x2B, 0x01, 0xFF, 0xFF, 0x2B, 0x01, 0x03, 0x01}));
  // A label is written in the 09 form even where 08 would hold it: 258 is 09 02 10 08, while a
  // plain 300 is 08 10 B0. The 6 bytes of TEXT_AT and the 15 of HIT_TEST rest on that width, and
  // so does the value of later.
  const Bytes code(file.begin() + 278, file.end());
  EXPECT_EQ(code, (Bytes{0x14, 0x09, 0x02, 0x10, 0x08,
                         0x03,  // 258
                         0x04, 0x23, 0x09, 0x02, 0x10,
                         0x18, 0x03, 0x02,  // 262
                         0x09, 0x38, 0x24, 0x58, static_cast<uint8_t>(0x30 + px),
                         0x2B, 0x03, 0x00}));
  // Below 16, px is the one byte 0x30 + px. A larger value would take more bytes and move later
  // away from 299, so the expected bytes above hold only under this condition.
  ASSERT_LT(px, 16);
}

TEST(Assembler, Directives) {
  const Bytes file = assembled(
      ".byte 1, 2 + 3, 0xFF\n.word 0x1234\n.sjis \"a漢\"\n.sjisz \"b\"\n.fill 3, 7\n"
      ".org 276\n.code\nEND\n");
  // The directives write 13 bytes, 258 to 270, and .org pads with five zeros up to 276, where END
  // puts the final 00. .sjis keeps 漢 as plain 8A BF, without the change of lead byte made in text,
  // and .sjisz adds a zero byte.
  EXPECT_EQ(
      Bytes(file.begin() + 258, file.end()),
      (Bytes{1, 5, 0xFF, 0x34, 0x12, 0x61, 0x8A, 0xBF, 0x62, 0x00, 7, 7, 7, 0, 0, 0, 0, 0, 0x00}));
  EXPECT_EQ(code_offset(file), 276u);

  // A data file has no offset word or dictionary, so addresses start at 0 and here is 4.
  EXPECT_EQ(assembled(".format data\n.byte 1, 2\n.word here\nhere: .byte here - 2\n"),
            (Bytes{1, 2, 4, 0, 2}));
  // .base moves the addresses without adding bytes: here is 0x8002, and .org 0x8004 pads two
  // zeros.
  EXPECT_EQ(assembled(".format data\n.base 0x8000\n.word here\nhere:\n.org 0x8004\n.byte 9"),
            (Bytes{0x02, 0x80, 0, 0, 9}));
}

struct ErrorCase {
  const char* source;
  int line;
  int column;
  const char* message;  // a part of it
};

// The first error names the case's place and says what it should.
void expect_refusal(const ErrorCase& c) {
  const AssemblyResult r = assemble(c.source);
  ASSERT_FALSE(r.errors.empty()) << c.source;
  EXPECT_TRUE(r.bytes.empty());
  const SourceError& e = r.errors[0];
  EXPECT_EQ(e.line, c.line) << c.source << "\n" << report(r);
  EXPECT_EQ(e.column, c.column) << c.source << "\n" << report(r);
  EXPECT_NE(e.message.find(c.message), std::string::npos) << c.source << "\n" << report(r);
}

TEST(Assembler, EquNamesANumber) {
  struct Same {
    const char* with_equ;  // after `.code`
    const char* written_out;
  };
  const Same cases[] = {
      // After its line it is the number itself, in statements and directives.
      {".equ door = 0x38\nLET B = door + 1\n.byte door", "LET B = 0x38 + 1\n.byte 0x38"},
      // Before its line it takes the 16-bit form of a label at that offset.
      {"LET A = door\n.equ door = 265", "LET A = door\ndoor:"},
      // A value made of earlier names.
      {".equ base = 2\n.equ next = base * 3\n.byte next, base", ".byte 6, 2"},
  };
  for (const Same& c : cases) {
    const Bytes b = code_of(std::string(".code\n") + c.written_out);
    EXPECT_FALSE(b.empty()) << c.written_out;
    EXPECT_EQ(code_of(std::string(".code\n") + c.with_equ), b) << c.with_equ;
  }
  const ErrorCase errors[] = {
      {".code\n.equ x = later\nlater:", 2, 10, "no label defined before"},
      {".code\n.equ x = 70000", 2, 10, "65535"},
      {".code\n.equ x = 1\n.equ x = 2", 3, 6, "twice"},
      {".code\n.equ A = 1", 2, 6, "reserved"},
      {".code\n.equ x 1", 2, 8, "'='"},
      {".code\n.equ = 1", 2, 6, "a name"},
  };
  for (const ErrorCase& c : errors) expect_refusal(c);
}

TEST(Assembler, AnimationBlocks) {
  // One program, descriptor 0 and the program 14 03 at offset 24h.
  Bytes want{0x01, 0x24, 0x00, 0x10};
  // 0x24 is 36: a count byte, one offset word and a descriptor of 33 bytes, zero after its first
  // byte in this case.
  want.resize(0x24, 0);
  want.insert(want.end(), {0x14, 0x03});
  EXPECT_EQ(assembled(".format data\n.anim {\n  cel copy\n  program {\n    CEL 0\n    RESTART\n"
                      "  }\n}\n"),
            want);

  const Bytes file = assembled(
      ".format data\n"
      ".anim {\n"
      "  cel copy src=1 dst=0 x1=0 y1=0 x2=9 y2=300 to_x=10 to_y=20\n"
      "  program walk {\n    LOOP_A 3\n    CEL 12\n    CEL 13\n    NEXT_A\n    YIELD\n    END\n"
      "  }\n"
      "  cel composite bg=1 sprite=1 dst=1 x1=10 x2=19 y2=99 bg_x=1 bg_y=2 to_x=30 to_y=200\n"
      "  cel colour index=8 value=0x0FFF\n"
      "  program {\n    DELAY 2\n    END<ff>\n  }\n"
      "  cel palette colours = 1, 2, 3\n"
      "}\n"
      ".word walk\n");
  // The programs follow the count byte, two offset words and four descriptors of 33 bytes: 1 + 4 +
  // 132 = 137. The descriptors therefore begin at 5, 38, 71 and 104, although cel and program
  // lines are mixed in the source.
  const size_t programs = 1 + 4 + 4 * 33;
  ASSERT_EQ(file.size(), programs + 7 + 3 + 2);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{2, programs & 0xFF, 0, programs + 7, 0}));
  // After the first byte come x1, y1, x2, y2, to_x and to_y, with x in one byte and y in two: 300
  // is 2C 01.
  EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 15),
            (Bytes{0x12, 0, 0, 0, 9, 0x2C, 0x01, 10, 20, 0}));
  EXPECT_EQ(Bytes(file.begin() + 38, file.begin() + 51),
            (Bytes{0x57, 10, 0, 0, 19, 99, 0, 1, 2, 0, 30, 200, 0}));
  EXPECT_EQ(Bytes(file.begin() + 71, file.begin() + 74), (Bytes{0x48, 0xFF, 0x0F}));
  EXPECT_EQ(Bytes(file.begin() + 104, file.begin() + 111), (Bytes{0x80, 1, 0, 2, 0, 3, 0}));
  // CEL n is the single byte 0x14 + n, so 12 and 13 give 20 and 21. END is 04, but END<ff> is FF.
  // The last word is the label walk, the offset of its program.
  EXPECT_EQ(Bytes(file.begin() + programs, file.end()),
            (Bytes{0x05, 0x03, 0x20, 0x21, 0x06, 0x01, 0x04, 0x02, 0x02, 0xFF, programs, 0}));
}

TEST(Assembler, DictionaryOverflow) {
  std::string source;
  for (int i = 0; i < 128; ++i)
    source += ".dict " + std::to_string(i) + " = " + std::to_string(0x8140 + i) + "\n";
  source += ".code\n\"あ\"\n  \"堯\"\n";
  const AssemblyResult r = assemble(source);
  ASSERT_EQ(r.errors.size(), 1u) << report(r);
  EXPECT_EQ(r.errors[0].line, 131);
  EXPECT_EQ(r.errors[0].column, 4);
  EXPECT_NE(r.errors[0].message.find("dictionary"), std::string::npos);
}

TEST(Assembler, RefusalsNameTheirLineAndColumn) {
  const ErrorCase cases[] = {
      {".code\n{\nEND\n}", 3, 1, "0x00"},
      {".code\n{\n  .byte 0\n}", 3, 9, "0x00"},
      {".code\n{\nLET A = const(07 00)\n}", 3, 9, "0x00"},
      {".code\n{\nLET var(0x01) = 1\n}", 3, 5, "0x01"},
      {".code\n{\n.word later\n}\nlater:", 3, 7, "inside a block"},
      {".code\n{\nWHILE<skip=0x01> A {\n}\n}", 3, 12, "0x01"},
      {".code\nANIM 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 2, 42, "15"},
      {".code\nANIM 1,2,3,4,5,6,7,8,9,10,11,12,13,14,items{}, 7", 2, 48, "15"},
      {".code\n\"a😀\"", 2, 3, "Shift-JIS"},
      {".code\nCHAIN \"ab\\x06\"", 2, 10, "0x06"},
      {".code\n\"\\x06\"", 2, 2, "0x06"},
      {".code\n.fill 57085, 0x41\n.byte 1, 2", 3, 10, "57344"},
      {".code\n.fill 60000, 0", 2, 1, "57344"},
      {".code\nLET A = 65536", 2, 9, "65535"},
      {".code\n.byte 256", 2, 7, "255"},
      {".dict 128 = 0x8ABF\n.code", 1, 7, "127"},
      {".dict 0 = \"漢\"\n.dict 0 = \"字\"\n.code", 2, 11, "twice"},
      {".dict 0 = \"a\"\n.code", 1, 11, "two-byte"},
      {".code\nTEXT_AT nowhere", 2, 9, "nowhere"},
      {".code\n.byte nowhere", 2, 7, "nowhere"},
      {"a:\na: .code", 2, 1, "twice"},
      {".code\nA: END", 2, 1, "reserved"},
      {".code\nJUMP 3", 2, 1, "JUMP"},
      {".code\nLET A = sys(nothing)", 2, 13, "nothing"},
      {".code\nLET Q5 = 1", 2, 5, "variable"},
      {".code\n.foo", 2, 1, ".foo"},
      {"END", 1, 4, ".code"},
      {".code\n.code", 2, 1, ".code"},
      {".code\n{\n", 2, 1, "closing"},
      {".code\n}", 2, 1, "closes no block"},
      {".code\n\"a\tb\"", 2, 3, "control"},
      {".code\nLET A = 1 +", 2, 12, "value"},
      {".code\nLET A = (1", 2, 11, "')'"},
      {".code\nWAIT<long>", 2, 6, "one-byte"},
      {".code\nSET_FLAGS A, 1", 2, 11, "number"},
      {".code\nLET A = 1 + postfix(41 03)", 2, 13, "whole"},
      {".code\nLET A = postfix(41 20)", 2, 9, "03"},
      {".code\nLET A = const(07)", 2, 9, "one constant"},
      {".code\nLET A = const(7 40)", 2, 15, "hex"},
      {".code\nLET A = 12ab", 2, 9, "no number"},
      {".code\n.fill 1, 0\n.org 258", 3, 6, "behind"},
      {".code\nIF A {\n}\nELSE {\n}", 4, 1, "ELSE"},
      // A STOP that the engine would read as part of the statement before it.
      {".code\nIF A {\n}\nSTOP", 4, 1, "ELSE part"},
      {".code\n{\nIF A {\n} ELSE IF B {\n} ELSE {\n}\nSTOP\n}", 7, 1, "'{ }'"},
      {".code\nWAIT 5\nSTOP", 3, 1, "one more argument"},
      {".code\nSET_FLAGS 1, 2\nhere: STOP", 3, 7, "one more value"},
      {".code\nWAIT 1 2", 2, 8, "end of the line"},
      {".code\n.rawtext maybe", 2, 10, "on"},
      {".byte 1\n.format data", 2, 1, "first"},
      {".code\n.base 4", 2, 1, "data"},
      {".format data\n.code", 2, 1, "data"},
      {".format data\n.anim {\n  cel blur\n}", 3, 7, "blur"},
      {".format data\n.anim {\n  cel copy src=2\n}", 3, 16, "page"},
      {".format data\n.anim {\n  cel colour x1=2\n}", 3, 14, "x1"},
      {".format data\n.anim {\n  program {\n    JUMP\n  }\n}", 4, 5, "JUMP"},
      {".format data\n.anim {\n  program {\n    DELAY 256\n  }\n}", 4, 11, "255"},
  };
  for (const ErrorCase& c : cases) expect_refusal(c);
}

TEST(Assembler, CollectsSeveralErrorsAndKeepsBlocksInStep) {
  const AssemblyResult r = assemble(
      ".code\nJUMP 1\nIF A == ) {\n  LET A = 70000\n} ELSE {\n  WAIT\n}\nLET B = nowhere\nEND\n");
  ASSERT_EQ(r.errors.size(), 4u) << report(r);
  EXPECT_EQ(r.errors[0].line, 2);
  EXPECT_EQ(r.errors[1].line, 3);
  EXPECT_EQ(r.errors[2].line, 4);
  EXPECT_EQ(r.errors[3].line, 8);
  EXPECT_EQ(format_error("a.src", r.errors[0]), "a.src:2:1: error: unknown mnemonic 'JUMP'");
}

TEST(Assembler, MisspeltMnemonicSuggestsTheNearestOne) {
  struct Case {
    const char* line;
    const char* message;  // the whole message
  };
  const Case cases[] = {
      {"WIAT 5", "unknown mnemonic 'WIAT'; did you mean WAIT?"},
      {"wait 5", "unknown mnemonic 'wait'; did you mean WAIT?"},
      {"TEXTAT 1, 2", "unknown mnemonic 'TEXTAT'; did you mean TEXT_AT?"},
      {"SAVELOAD 1, 2", "unknown mnemonic 'SAVELOAD'; did you mean SAVE_LOAD?"},
      {"CALL_PROC 1", "unknown mnemonic 'CALL_PROC'; did you mean CALLPROC?"},
      {"Stop", "unknown mnemonic 'Stop'; did you mean STOP?"},
      // Nothing near: no guess.
      {"JUMP 3", "unknown mnemonic 'JUMP'"},
      {"PRINT 1", "unknown mnemonic 'PRINT'"},
  };
  for (const Case& c : cases) {
    const AssemblyResult r = assemble(std::string(".code\n") + c.line);
    ASSERT_EQ(r.errors.size(), 1u) << c.line << "\n" << report(r);
    EXPECT_EQ(r.errors[0].message, c.message);
  }
}

TEST(Assembler, WarnsOfWhatAssemblesButIsLikelyNotMeant) {
  struct Warning {
    int line;
    int column;
    const char* message;  // a part of it
  };
  struct Case {
    const char* source;
    std::vector<Warning> warnings;
  };
  const Case cases[] = {
      // A system place's offset where its contents were likely meant.
      {".code\nLET A = text_delay\nEND", {{2, 9, "write sys(text_delay)"}}},
      {".code\nIF A == mode_flags + 1 {\n}\nEND", {{2, 9, "'mode_flags' is the offset"}}},
      {".code\nWHILE menu_slot_table {\n}\nEND", {{2, 7, "word(menu_slot_table, 0)"}}},
      // The offset itself: given to word() or byte(), in parentheses, as an argument.
      {".code\nLET A = word(menu_slot_table, 1) + byte(mode_flags, 0)\nEND", {}},
      {".code\nLET A = (text_delay)\nLET B = sys(text_delay)\nEND", {}},
      {".code\nLOAD_DATA \"a\", text_delay\nEND", {}},
      // The one-byte font's yen sign and overline.
      {".code\n\"a\\\\b~\"\nEND", {{2, 3, "yen sign"}, {2, 6, "overline"}}},
      {".code\nMENU_LOOP items{ \"~\" }\nEND", {{2, 19, "overline"}}},
      {".code\n\"\\x5C\\x7E＼～¥‾\"\nEND", {}},
      // No END after the code.
      {".code\nWAIT 1", {{2, 7, "no END"}}},
      {".code\nIF A {\n}", {{3, 2, "no END"}}},
      {".format data\n.byte 1", {}},
      // Argument counts the statement's handler does not read as given.
      {".code\nFILL_BOX 0, 300, 79\nEND",
       {{2, 1, "FILL_BOX takes 4 arguments, not 3; the engine takes the missing ones"}}},
      {".code\nSET_COLOUR 1, 2\nDEFPROC 5\nEND",
       {{2, 1, "SET_COLOUR takes 1 argument, not 2; the engine reads only the first 1"},
        {3, 1, "DEFPROC takes 2 arguments, not 1"}}},
      {".code\nWAIT\nWAIT 1\nWAIT 1, 2\nEND", {{4, 1, "WAIT takes at most 1 argument, not 2"}}},
      {".code\nKEYED_RECT\nKEYED_RECT 0, 0, 9, 99, 1, 40, 200, 0\nKEYED_RECT 0, 0, 9, 99\nEND",
       {{4, 1, "KEYED_RECT takes 8 arguments or none, not 4"}}},
      {".code\nTRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 0\nTRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 0, "
       "0\nTRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 0, 0, 0\nPOINTER\nEND",
       {{4, 1, "TRANSITION takes 9 to 10 arguments, not 11; the engine reads only the first 10"},
        {5, 1, "POINTER takes 1 to 3 arguments, not none"}}},
  };
  for (const Case& c : cases) {
    const AssemblyResult r = assemble(c.source);
    EXPECT_TRUE(r.ok()) << c.source << "\n" << report(r);
    ASSERT_EQ(r.warnings.size(), c.warnings.size()) << c.source;
    for (size_t i = 0; i < c.warnings.size(); ++i) {
      const SourceError& w = r.warnings[i];
      EXPECT_EQ(w.line, c.warnings[i].line) << c.source;
      EXPECT_EQ(w.column, c.warnings[i].column) << c.source;
      EXPECT_NE(w.message.find(c.warnings[i].message), std::string::npos)
          << c.source << "\n"
          << format_warning("src", w);
    }
  }
}

TEST(Assembler, StopThatEndsTheBlockAsWritten) {
  // STOP is 02, the byte that also joins arguments and an ELSE block to what stands before. It
  // passes where the statement before cannot go on: an empty { } closes off the IF, WAIT without
  // an argument has no list to extend, and LET and WHILE take no second part. WAIT 5 directly
  // before STOP is refused, as the table of errors shows.
  const CodeCase cases[] = {
      {"IF A {\n}\n{\n}\nSTOP", {0x0F, 0x41, 0x03, 0x01, 0x00, 0x01, 0x00, 0x02}},
      {"WAIT\nSTOP", {0x16, 0x02}},
      {"WAIT 5\n\"x\"\nSTOP", {0x16, 0x35, 0x03, 0x06, 0x78, 0x06, 0x02}},
      {"LET A = 1\nSTOP", {0x0C, 0x41, 0x31, 0x03, 0x02}},
      {"WHILE A {\n}\nSTOP", {0x1B, 0x02, 0x41, 0x03, 0x01, 0x00, 0x02}},
      {"IF A {\n  STOP\n}", {0x0F, 0x41, 0x03, 0x01, 0x02, 0x00}},
  };
  for (const CodeCase& c : cases) expect_code(c);
}

TEST(Assembler, StopsAfterTwentyErrors) {
  auto lines = [](int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
  };
  struct Case {
    std::string source;
    size_t shown;  // errors before the note
    bool note;
  };
  const Case cases[] = {
      {".code\n" + lines(20, "JUMP\n"), 20, false},
      {".code\n" + lines(21, "JUMP\n"), 20, true},
      // The dictionary entries are read before the items.
      {lines(21, ".dict 200 = 0x889F\n") + ".code\n", 20, true},
      // One unclosed block among 100,000 nested ones.
      {".code\n" + lines(100000, "{\n") + lines(99999, "}\n"), 20, true},
  };
  for (const Case& c : cases) {
    const AssemblyResult r = assemble(c.source);
    ASSERT_EQ(r.errors.size(), c.shown + (c.note ? 1 : 0)) << report(r).substr(0, 2000);
    const std::string& last = r.errors.back().message;
    EXPECT_EQ(last.find("stops after 20") != std::string::npos, c.note) << last;
    EXPECT_GE(r.errors.back().line, 1);
  }
}

TEST(Assembler, OutermostBlockAllowsEveryByte) {
  // No enclosing block can be ended early here, so 00 and 01 pass in the same forms that the
  // assembler refuses between { and }.
  expect_code({"END\n.byte 0, 1\nLET var(0) = const(07 01)",
               {0x00, 0x00, 0x01, 0x0C, 0x00, 0x07, 0x01, 0x03}});
  expect_code({"WHILE<skip=0x00> A {\n}\nWHILE<skip=1> A {\n}",
               {0x1B, 0x00, 0x41, 0x03, 0x01, 0x00, 0x1B, 0x01, 0x41, 0x03, 0x01, 0x00}});
}

}  // namespace
}  // namespace velmo::tools
