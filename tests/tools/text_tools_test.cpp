// The pieces of `velmo text`: the assembler's list of the texts it wrote, the texts of a script
// with the window's settings where each is drawn, a translation spliced in, the PO file, and
// what the check reports.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/assemble.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "tools/asm/assembler.h"
#include "tools/text/po_file.h"
#include "tools/text/po_text.h"
#include "tools/text/script_texts.h"
#include "tools/text/text_catalog.h"

namespace velmo::test {
namespace {

namespace tt = tools::text;
using tools::TextKind;

TEST(TextListing, EachLiteralWithItsOffsetKindAndPlace) {
  const tools::AssemblyResult r = tools::assemble(
      ".code\n"
      "  \"ab\"\n"
      "  MENU_LOOP items { \"x\" | \"いろ\" }\n"
      "  CHAIN \"NEXT.SCR\"\n"
      "  \"\"\n"
      "END\n");
  ASSERT_TRUE(r.ok());
  struct Want {
    TextKind kind;
    int line, column;
    std::string bytes;  // what the listed bytes are
    std::string statement;
  };
  const std::vector<Want> want = {
      {TextKind::run, 2, 3,
       "\x06"
       "ab\x06",
       ""},
      {TextKind::item, 3, 21, "\x06x\x06", ""},
      {TextKind::item, 3, 27, "\x62\xA2\x62\xEB", ""},
      {TextKind::argument, 4, 9, "NEXT.SCR", "CHAIN"},
      {TextKind::run, 5, 3, "\x06\x06", ""},  // an empty one-byte run
  };
  ASSERT_EQ(r.texts.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const tools::TextListing& l = r.texts[i];
    EXPECT_EQ(l.kind, want[i].kind);
    EXPECT_EQ(l.line, want[i].line);
    EXPECT_EQ(l.column, want[i].column);
    EXPECT_EQ(l.statement, want[i].statement);
    ASSERT_LE(l.offset + l.length, r.bytes.size());
    EXPECT_EQ(std::string(r.bytes.begin() + l.offset, r.bytes.begin() + l.offset + l.length),
              want[i].bytes);
  }
}

TEST(PoText, EscapesGoBothWays) {
  struct Case {
    std::string po;       // as the PO file holds it
    std::string literal;  // as the source writes it
  };
  const std::vector<Case> cases = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"two\nlines", "\"two\\nlines\""},
      {"a \\\\ b", "\"a \\\\ b\""},
      {"raw \\x7F", "\"raw \\x7F\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.po);
    std::string error;
    EXPECT_EQ(tt::source_literal(c.po, error), c.literal);
    const auto pieces = tt::text_pieces(c.po, error);
    ASSERT_TRUE(pieces) << error;
    EXPECT_EQ(tt::po_text(*pieces), c.po);
  }
  std::string error;
  EXPECT_FALSE(tt::source_literal("bad \\q", error));
  EXPECT_NE(error.find("backslash"), std::string::npos);
}

// The settings of the script's texts, in order, as the PO comments write them.
std::vector<std::string> settings_of(std::string_view source) {
  std::string error;
  const auto texts = tt::read_script_texts(assemble_script(source), error);
  EXPECT_TRUE(texts) << error;
  std::vector<std::string> out;
  if (!texts) return out;
  for (const tt::ScriptText& t : texts->texts) {
    std::string ways;
    for (const tt::WindowSettings& s : t.settings) ways += "[" + tt::describe(s) + "]";
    out.push_back(t.text + " " + ways);
  }
  return out;
}

TEST(WindowWalk, SettingsFollowAssignmentsProceduresAndOneVariableBranches) {
  const std::vector<std::string> texts = settings_of(
      ".code\n"
      "DEFPROC 10, {\n"
      "  LET text_left = 3\n"
      "  LET text_right = 20\n"
      "  CLEAR_WINDOW\n"
      "}\n"
      "LET text_top = 100\n"
      "LET text_bottom = 140\n"
      "BYTE_STORE @[42] = 20\n"
      "CALLPROC 10\n"
      "BYTE_STORE @[43] = 2\n"
      "IF L {\n"
      "  BYTE_STORE @[43] = 1\n"
      "}\n"
      "IF L {\n"
      "  \"one\"\n"
      "} ELSE {\n"
      "  \"二\"\n"
      "}\n"
      "\"ab\"\n"
      "LET text_x = J\n"
      "\"c\"\n"
      "END\n");
  const std::string window = "text_left=3 text_top=100 text_right=20 text_bottom=140 ";
  const std::vector<std::string> want = {
      // CLEAR_WINDOW put the cursor at the top-left; the language chose the advance.
      "one [" + window + "text_x=3 text_y=100 char_advance=1 line_height=20]",
      "二 [" + window + "text_x=3 text_y=100 char_advance=2 line_height=20]",
      // After either text, each way with its own cursor.
      "ab [" + window + "text_x=6 text_y=100 char_advance=1 line_height=20][" + window +
          "text_x=5 text_y=100 char_advance=2 line_height=20]",
      "c [" + window + "text_y=100 char_advance=1 line_height=20][" + window +
          "text_y=100 char_advance=2 line_height=20]",
  };
  EXPECT_EQ(texts, want);
}

TEST(WindowWalk, AChainHandsTheSettingsOnAndAProcedureNoPathRunsKnowsNothing) {
  std::vector<tt::NamedScript> scripts = {
      {"FIRST.SCR", assemble_script(".code\n"
                                    "LET text_right = 40\n"
                                    "CHAIN \"second.scr\"\n"
                                    "END\n")},
      {"SECOND.SCR", assemble_script(".code\n"
                                     "DEFPROC 5, {\n"
                                     "  \"later\"\n"
                                     "}\n"
                                     "\"now\"\n"
                                     "END\n")},
  };
  std::vector<std::string> errors;
  const std::vector<tt::PoEntry> entries = tt::extract_entries(scripts, errors);
  EXPECT_TRUE(errors.empty());
  std::vector<std::string> got;
  got.reserve(entries.size());
  for (const tt::PoEntry& e : entries) got.push_back(e.context + " | " + e.comments);
  const std::vector<std::string> want = {
      "FIRST.SCR 010A | FIRST.SCR 010A: file name of CHAIN, keep it; text_left=0 text_top=0 "
      "text_right=40 text_bottom=399 text_x=0 text_y=0 char_advance=2 line_height=16 "
      "text_colour=7",
      "SECOND.SCR 0107 | SECOND.SCR 0107: text",
      "SECOND.SCR 010F | SECOND.SCR 010F: text; text_left=0 text_top=0 text_right=40 "
      "text_bottom=399 text_x=0 text_y=0 char_advance=2 line_height=16 text_colour=7",
  };
  EXPECT_EQ(got, want);
}

TEST(TextCatalog, IdenticalTextsShareOneEntryWithEveryPlace) {
  const Bytes a =
      assemble_script(".code\n\"same\"\nLET A = 1\n\"other\"\nLET A = 1\n\"same\"\nEND\n");
  const Bytes b = assemble_script(".code\nLET A = 1\n\"same\"\nEND\n");
  std::vector<std::string> errors;
  const auto entries = tt::extract_entries({{"A.SCR", a}, {"B.SCR", b}}, errors);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "same");
  ASSERT_EQ(entries[0].references.size(), 3u);
  EXPECT_EQ(entries[0].references[0].file, "A.SCR");
  EXPECT_EQ(entries[0].references[2].file, "B.SCR");
  EXPECT_EQ(entries[0].references[0].offset, 0x102u);  // the first byte after the header
  EXPECT_EQ(entries[0].references[2].offset, 0x106u);  // after the four bytes of the LET
  EXPECT_EQ(entries[1].id, "other");
}

TEST(TextInsert, TranslationsReplaceTheirTextsAndTheRestStays) {
  const Bytes script = assemble_script(
      ".code\n"
      "\"hello\"\n"
      "MENU_LOOP items { \"yes\" | \"no\" }\n"
      "\"bye\"\n"
      "END\n");
  std::vector<std::string> errors;
  const tt::NamedScript named{"T.SCR", script};
  // Nothing translated: the same bytes.
  EXPECT_EQ(tt::insert_translations(named, {}, "t.po", errors), script);
  const std::map<std::string, tt::Translation> translated = {{"hello", {"こんにちは、\"世界\"", 7}},
                                                             {"no", {"いいえ", 9}}};
  const auto out = tt::insert_translations(named, translated, "t.po", errors);
  ASSERT_TRUE(out) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(*out, assemble_script(".code\n"
                                  "\"こんにちは、\\\"世界\\\"\"\n"
                                  "MENU_LOOP items { \"yes\" | \"いいえ\" }\n"
                                  "\"bye\"\n"
                                  "END\n"));
}

TEST(TextInsert, ACharacterWithoutShiftJisNamesThePoLine) {
  const tt::NamedScript named{"T.SCR", assemble_script(".code\n\"hello\"\nEND\n")};
  std::vector<std::string> errors;
  EXPECT_FALSE(tt::insert_translations(named, {{"hello", {"h\u00e9llo", 12}}}, "t.po", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "t.po:12: '\u00e9' (U+00E9) has no Shift-JIS code");
}

TEST(PoFile, WhatIsWrittenReadsBack) {
  const TempDir dir;
  const std::vector<tt::PoEntry> entries = {
      {"A.SCR 0102", "two\nlines \"q\"", "", false, "A.SCR 0102: text", {{"A.SCR", 258}}, 0},
      {"B.SCR 0200",
       "menu",
       "メニュー",
       true,
       "B.SCR 0200: menu item\nB.SCR 0300: menu item",
       {{"B.SCR", 512}, {"B.SCR", 768}},
       0},
  };
  std::string error;
  ASSERT_TRUE(tt::write_po(dir / "t.po", entries, error)) << error;
  const auto read = tt::read_po(dir / "t.po", error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const tt::PoEntry& got = (*read)[i];
    EXPECT_EQ(got.context, entries[i].context);
    EXPECT_EQ(got.id, entries[i].id);
    EXPECT_EQ(got.translation, entries[i].translation);
    EXPECT_EQ(got.fuzzy, entries[i].fuzzy);
    EXPECT_EQ(got.comments, entries[i].comments);
    ASSERT_EQ(got.references.size(), entries[i].references.size());
    EXPECT_EQ(got.references.back().offset, entries[i].references.back().offset);
  }
  // The msgstr lines, counted in the file as written.
  const std::string text = read_text(dir / "t.po");
  const auto line_of = [&](int n) {
    std::istringstream in(text);
    std::string line;
    for (int i = 1; i <= n; ++i) std::getline(in, line);
    return line;
  };
  EXPECT_TRUE(line_of((*read)[0].translation_line).starts_with("msgstr \"\""));
  EXPECT_EQ(line_of((*read)[1].translation_line), "msgstr \"メニュー\"");
}

TEST(PoFile, AFileGettextCannotReadIsRefusedWithItsLine) {
  const TempDir dir;
  dir.write("bad.po", "msgid \"x\"\nmsgstr \"y\"\nmsgid\n");
  std::string error;
  EXPECT_FALSE(tt::read_po(dir / "bad.po", error));
  EXPECT_NE(error.find("bad.po:4:"), std::string::npos) << error;
}

// One entry drawn at one place of a window 10 columns wide (3 to 12), two lines high.
tt::PoEntry entry(std::string translation) {
  return {"A.SCR 0100",
          "x",
          std::move(translation),
          false,
          "A.SCR 0100: text; text_left=3 text_top=0 text_right=12 text_bottom=39 text_x=3 "
          "text_y=0 char_advance=2 line_height=20",
          {},
          5};
}

TEST(TextCheck, ReportsWhatATranslatorMustFix) {
  struct Case {
    std::string text;
    std::vector<std::string> reports;
  };
  const std::string at = "t.po:5: ";
  const std::vector<Case> cases = {
      {"あいうえ", {}},
      {"あいうえお", {}},  // the fifth fills the line: the break comes with nothing after it
      {"あいうえおか",
       {at + "A.SCR 0100: the line overflows the window after \"あいうえお\" (text_right=12)"}},
      {"あ\nい\nう",
       {at + "A.SCR 0100: the page runs past the window's bottom before \"う\" (text_bottom=39)"}},
      {"あいうえおかきくけこさ",
       {at + "A.SCR 0100: the line overflows the window after \"あいうえお\" (text_right=12)",
        at + "A.SCR 0100: the line overflows the window after \"かきくけこ\" (text_right=12)",
        at + "A.SCR 0100: the page runs past the window's bottom before \"さ\" (text_bottom=39)"}},
      {"あ\n。い", {at + "a line starts with the closing mark \"。\": \"。い\""}},
      {"あいうえお」",
       {at + "A.SCR 0100: the line overflows the window after \"あいうえお\" "
             "(text_right=12)",
        at + "a line starts with the closing mark \"」\": \"」\""}},
      {"あ「\nい", {at + "a line ends with the opening mark \"「\": \"あ「\""}},
      {"a\\\\b",
       {at + "a one-byte '\\' shows as a yen sign: write '＼' for a backslash, '¥' "
             "for the yen sign"}},
      {"a~",
       {at + "a one-byte '~' shows as an overline: write '～' for a tilde, '‾' for the "
             "overline"}},
      {"é", {at + "'é' has no Shift-JIS code"}},
      {"あ鬱", {at + "the font has no glyph for '鬱'"}},
  };
  const tt::GlyphCheck glyphs = [](uint16_t code, bool) { return code != 0x9F54; };  // 鬱
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tt::check_entries({entry(c.text)}, "t.po", glyphs), c.reports);
  }
}

// A text drawn where another ends, its advance changed between them (a name in the narrow font
// inside a two-byte line): extract says which text it follows, and check starts it where that
// text's translation ends, so a longer first text makes the second overflow.
TEST(TextCheck, ATextDrawnWhereAnotherEndsStartsWhereItsTranslationEnds) {
  const Bytes script = assemble_script(
      ".code\n"
      "LET text_left = 3\n"
      "LET text_right = 20\n"
      "LET text_top = 0\n"
      "LET text_bottom = 99\n"
      "BYTE_STORE @[42] = 20, 2\n"
      "CLEAR_WINDOW\n"
      "\"あいう\"\n"
      "BYTE_STORE @[43] = 1\n"
      "\"velmo\"\n"
      "CLEAR_WINDOW\n"
      "\"alone\"\n"
      "END\n");
  std::vector<std::string> errors;
  std::vector<tt::PoEntry> entries = tt::extract_entries({{"A.SCR", script}}, errors);
  ASSERT_TRUE(errors.empty());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].comments.find("; after "), std::string::npos);
  EXPECT_NE(entries[1].comments.find("text_x=9"), std::string::npos) << entries[1].comments;
  EXPECT_NE(entries[1].comments.find("; after " + entries[0].context), std::string::npos)
      << entries[1].comments;
  EXPECT_EQ(entries[2].comments.find("; after "), std::string::npos) << entries[2].comments;
  EXPECT_TRUE(tt::check_entries(entries, "t.po", {}).empty());
  // Four characters more before it: "velmo" now starts at column 17 and breaks after "velm".
  entries[0].translation = "あいうえおかき";
  entries[1].translation_line = 9;
  const std::vector<std::string> want = {"t.po:9: " + entries[1].context +
                                         ": the line overflows the window after \"velm\" "
                                         "(text_right=20)"};
  EXPECT_EQ(tt::check_entries(entries, "t.po", {}), want);
}

TEST(TextCheck, AnUntranslatedEntryIsCheckedAsItsOriginalAndUnknownSettingsOnlyForCharacters) {
  tt::PoEntry e = entry("");
  e.id = "あいうえおかき";
  EXPECT_EQ(tt::check_entries({e}, "t.po", {}).size(), 1u);
  e.comments = "A.SCR 0100: text; text_left=3";
  EXPECT_TRUE(tt::check_entries({e}, "t.po", {}).empty());
  // A file name is never drawn.
  e.comments = entry("").comments;
  e.comments.replace(e.comments.find("text;"), 4, "file name of CHAIN, keep it");
  EXPECT_TRUE(tt::check_entries({e}, "t.po", {}).empty());
}

}  // namespace
}  // namespace velmo::test
