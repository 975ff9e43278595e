#pragma once
// The operator bytes of postfix expressions (20h to 2Fh), over unsigned 16-bit words. The
// evaluator carries them out; the assembler and the disassembler need their spellings and how
// tightly the infix forms bind.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmo::format {

enum class Operator : uint8_t {
  add = 0x20,
  subtract = 0x21,  // stops at 0
  multiply = 0x22,
  divide = 0x23,
  modulo = 0x24,
  bit_or = 0x25,
  bit_and = 0x26,
  equal = 0x27,
  not_equal = 0x28,
  greater = 0x29,
  less = 0x2A,
  word_at = 0x2B,  // base, index: the word at base + 2 x index
  byte_at = 0x2C,  // base, index: the byte at base + index
  flag = 0x2D,     // flag n, n a constant that follows the byte
  flag_at = 0x2E,  // the flag a computed index names
  random = 0x2F,   // a number below n, n a constant that follows the byte
};

inline constexpr uint8_t first_operator = 0x20;
inline constexpr uint8_t last_operator = 0x2F;

inline constexpr bool is_operator_byte(uint8_t b) {
  return b >= first_operator && b <= last_operator;
}
inline constexpr uint8_t code_of(Operator op) {
  return static_cast<uint8_t>(op);
}

struct OperatorInfo {
  Operator op;
  std::string_view name;
  // The infix symbol, or the name of the call the source writes.
  std::string_view spelling;
  int operands;           // values taken from the stack
  bool constant_operand;  // a constant follows the operator byte
  // Binding of the infix form, 1 binds weakest; 0 for the call forms.
  int precedence;
};

// Every infix operator binds weaker than this.
inline constexpr int operand_precedence = 7;

inline constexpr std::array<OperatorInfo, 16> operators{{
    {Operator::add, "add", "+", 2, false, 5},
    {Operator::subtract, "subtract", "-", 2, false, 5},
    {Operator::multiply, "multiply", "*", 2, false, 6},
    {Operator::divide, "divide", "/", 2, false, 6},
    {Operator::modulo, "modulo", "%", 2, false, 6},
    {Operator::bit_or, "or", "|", 2, false, 1},
    {Operator::bit_and, "and", "&", 2, false, 2},
    {Operator::equal, "equal", "==", 2, false, 3},
    {Operator::not_equal, "not_equal", "!=", 2, false, 3},
    {Operator::greater, "greater", ">", 2, false, 4},
    {Operator::less, "less", "<", 2, false, 4},
    {Operator::word_at, "word_at", "word", 2, false, 0},
    {Operator::byte_at, "byte_at", "byte", 2, false, 0},
    {Operator::flag, "flag", "flag", 0, true, 0},
    {Operator::flag_at, "flag_at", "flag_at", 1, false, 0},
    {Operator::random, "random", "random", 0, true, 0},
}};

// The entry of an operator byte (20h to 2Fh).
inline constexpr const OperatorInfo& operator_info(uint8_t b) {
  return operators[b - first_operator];
}
inline constexpr const OperatorInfo& operator_info(Operator op) {
  return operator_info(code_of(op));
}

inline constexpr bool is_infix(const OperatorInfo& o) {
  return o.precedence > 0;
}

}  // namespace velmo::format
