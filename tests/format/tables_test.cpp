// The tables of the script format: statements, operators and the names of data-space places.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "format/data_space.h"
#include "format/operators.h"
#include "format/statement_table.h"
#include "format/stream_bytes.h"
#include "format/system_names.h"

namespace velmo::format {
namespace {

// Bytes 0x1B to 0x1F are a second way to reach the first extended entries: WHILE is plain byte
// 0x1B and also extended code 0x10, MENU_ITEMS is 0x1F and also 0x14.
TEST(StatementTable, CodesFindTheirEntries) {
  struct Case {
    bool extended;
    uint8_t byte;
    std::string_view mnemonic;
  };
  const Case cases[] = {
      {false, 0x0A, "SET_FLAGS"}, {false, 0x0F, "IF"},         {false, 0x1A, "ANIM"},
      {false, 0x1B, "WHILE"},     {false, 0x1F, "MENU_ITEMS"}, {true, 0x10, "WHILE"},
      {true, 0x14, "MENU_ITEMS"}, {true, 0x15, "POINTER"},     {true, 0x25, "TRANSITION"},
  };
  for (const Case& c : cases) {
    const StatementInfo* s = c.extended ? extended_statement(c.byte) : statement_for_byte(c.byte);
    ASSERT_NE(s, nullptr) << int{c.byte};
    EXPECT_EQ(s->mnemonic, c.mnemonic);
    // Comparing addresses, not text, proves that both encodings of a statement and its name lead
    // to one shared table entry.
    EXPECT_EQ(statement_named(c.mnemonic), s);
  }
  // 0x09 and 0x20 sit just outside the statement range. Both start expressions, so taking either
  // for a statement would misread the stream.
  for (uint8_t b : {0x00, 0x04, 0x09, 0x20, 0xFF})
    EXPECT_EQ(statement_for_byte(b), nullptr) << int{b};
  for (uint8_t s : {0x0F, 0x26, 0x00}) EXPECT_EQ(extended_statement(s), nullptr) << int{s};
  EXPECT_EQ(statement_named("ELSE"), nullptr);
}

TEST(StatementTable, EntriesSitAtTheirCodesAndShortFormsAreTheFirstFive) {
  for (size_t i = 0; i < statements.size(); ++i) {
    // A code is its entry's position plus the table's first code, so inserting or removing an
    // entry in the middle renumbers everything behind it.
    EXPECT_EQ(statements[i].code, first_statement_code + i);
    EXPECT_FALSE(statements[i].extended);
  }
  // One set spans both tables because statement_named gets no hint of which table is meant; a
  // mnemonic used in both would be ambiguous.
  std::set<std::string_view> names;
  for (size_t i = 0; i < ext_statements.size(); ++i) {
    const StatementInfo& s = ext_statements[i];
    EXPECT_EQ(s.code, first_extended_code + i);
    EXPECT_TRUE(s.extended);
    EXPECT_EQ(has_short_form(s), i < short_extended_count) << s.mnemonic;
    EXPECT_TRUE(names.insert(s.mnemonic).second) << s.mnemonic;
  }
  for (const StatementInfo& s : statements) EXPECT_TRUE(names.insert(s.mnemonic).second);
  EXPECT_EQ(statement_for_byte(last_statement_code), &ext_statements[short_extended_count - 1]);
  EXPECT_EQ(extended_statement(menu_loop_code)->mnemonic, "MENU_LOOP");
}

TEST(Operators, TableMatchesTheBytes) {
  std::set<std::string_view> infix;
  for (size_t i = 0; i < operators.size(); ++i) {
    const OperatorInfo& o = operators[i];
    EXPECT_EQ(code_of(o.op), first_operator + i) << o.name;
    // The address check fails if the lookup yields a neighbouring entry or a copy.
    EXPECT_EQ(&operator_info(o.op), &o);
    // A call reads a constant or takes its operands from the stack; an infix form takes two.
    if (is_infix(o)) {
      EXPECT_EQ(o.operands, 2) << o.name;
      EXPECT_LT(o.precedence, operand_precedence);
      EXPECT_TRUE(infix.insert(o.spelling).second) << o.spelling;
    }
    EXPECT_EQ(o.constant_operand, o.operands == 0) << o.name;
  }
  EXPECT_EQ(infix.size(), 11U);
  // Multiplication binds tighter than addition, which binds tighter than comparison, then &, |.
  const auto level = [](Operator op) { return operator_info(op).precedence; };
  // Only the relative order matters, not the numbers. With equality above &, a & b == c groups as
  // a & (b == c).
  EXPECT_GT(level(Operator::multiply), level(Operator::add));
  EXPECT_GT(level(Operator::add), level(Operator::less));
  EXPECT_GT(level(Operator::less), level(Operator::equal));
  EXPECT_GT(level(Operator::equal), level(Operator::bit_and));
  EXPECT_GT(level(Operator::bit_and), level(Operator::bit_or));
}

TEST(StreamBytes, ExpressionStarts) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const bool expected = (b >= 0x07 && b <= 0x09) || (b >= 0x20 && b <= 0x5A);
    EXPECT_EQ(starts_expression(byte), expected) << b;
    // This holds in one direction only: the three classes must lie inside the expression range,
    // but need not fill it.
    if (is_constant_start(byte) || is_variable_byte(byte) || is_operator_byte(byte)) {
      EXPECT_TRUE(starts_expression(byte)) << b;
    }
  }
}

TEST(StreamBytes, CompactTwoByteForms) {
  // The compact lead is the full lead less 0x20: 0x82 becomes 0x62, and the trail byte 0x4F is
  // kept.
  EXPECT_EQ(compact_character(0x62, 0x4F), 0x824F);
  EXPECT_TRUE(has_compact_form(0x9FFC));
  EXPECT_FALSE(has_compact_form(0xE040));
  EXPECT_EQ(compact_lead(0x8193), 0x61);
  EXPECT_EQ(dictionary_byte(127), 0xFF);
}

TEST(SystemNames, WordsAndPlaces) {
  // Word 8 lies two bytes per word past the start of the system words: 0xE256 + 16 = 0xE266.
  EXPECT_EQ(find_system_name("text_delay")->offset, 0xE266);
  EXPECT_EQ(find_system_name("text_delay")->word, 8);
  EXPECT_EQ(system_word_variable(8), 0x63);
  EXPECT_EQ(system_word_name(9)->name, "mode_flags");
  // A word of -1 marks a place outside the system words, reachable by its offset alone.
  EXPECT_EQ(find_system_name("key_state")->word, -1);
  EXPECT_EQ(find_system_name("key_state")->offset, 0xEE9B);
  // Index 5 is within the word range but has no name, so callers must expect null even for a valid
  // index.
  EXPECT_EQ(system_word_name(5), nullptr);
  for (const SystemName& n : system_names()) {
    EXPECT_EQ(find_system_name(n.name), &n);
    if (n.word >= 0) {
      EXPECT_LT(n.word, system_word_count);
      EXPECT_EQ(n.offset, sb::system_words + 2 * n.word) << n.name;
      // Getting the same entry back also rules out two names for one word.
      EXPECT_EQ(system_word_name(n.word), &n);
    }
  }
}

}  // namespace
}  // namespace velmo::format
