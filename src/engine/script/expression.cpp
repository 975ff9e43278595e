#include "engine/script/expression.h"

#include <array>
#include <cstddef>

#include "engine/banks.h"
#include "format/constant.h"
#include "format/operators.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

namespace {

// A well-formed expression is short; one that runs on this long has lost its terminator.
constexpr uint32_t max_expression_bytes = 0x10000;

uint16_t array_word(Engine& e, uint16_t base, uint16_t index) {
  const uint16_t bank = base == layout::sb::system_words ? 0 : e.ds.word(layout::sb::bank_select);
  return e.memory().read16(bank_segment(e, bank), static_cast<uint16_t>(base + 2 * index));
}

uint8_t array_byte(Engine& e, uint16_t base, uint16_t index) {
  return e.memory().read8(bank_segment(e, e.ds.word(layout::sb::bank_select)),
                          static_cast<uint16_t>(base + index));
}

}  // namespace

Evaluated read_constant(Engine& e, uint16_t position) {
  const uint8_t first = e.ds.byte(position);
  const size_t length = format::constant_length(first);
  if (length == 0) script_fault(e, position, "byte " + hex(first, 2) + " is no constant");
  // Four bytes, each offset wrapping within the segment; those past the constant go unused.
  const uint8_t bytes[4] = {first, e.ds.byte(static_cast<uint16_t>(position + 1)),
                            e.ds.byte(static_cast<uint16_t>(position + 2)),
                            e.ds.byte(static_cast<uint16_t>(position + 3))};
  return {format::constant_value(bytes, length), static_cast<uint16_t>(position + length)};
}

namespace {

// The rare paths stay out of the evaluator's loop.
[[gnu::noinline]] uint16_t missing_operand(Engine& e, uint16_t start, uint8_t op) {
  e.warn(start, "operator " + hex(op, 2) + " finds too few operands; 0 is taken");
  return 0;
}

[[gnu::noinline]] uint16_t no_value(Engine& e, uint16_t start) {
  e.warn(start, "the expression gives no value; 0 is taken");
  return 0;
}

[[noreturn, gnu::noinline]] void bad_expression_byte(Engine& e, uint16_t at, uint8_t b) {
  script_fault(e, at, "byte " + hex(b, 2) + " cannot stand in an expression");
}

[[noreturn, gnu::noinline]] void stack_overflow(Engine& e, uint16_t start) {
  script_fault(e, start, "the expression holds more than 256 operands");
}

inline uint16_t binary_operator(Engine& e, uint8_t op, uint16_t a, uint16_t b) {
  using format::Operator;
  switch (static_cast<Operator>(op)) {
    case Operator::add:
      return static_cast<uint16_t>(a + b);
    case Operator::subtract:
      return b > a ? 0 : static_cast<uint16_t>(a - b);
    case Operator::multiply:
      return static_cast<uint16_t>(a * b);
    // Division by 0 gives all ones and modulo by 0 the dividend, as dividers commonly do.
    case Operator::divide:
      return b == 0 ? 0xFFFF : static_cast<uint16_t>(a / b);
    case Operator::modulo:
      return b == 0 ? a : static_cast<uint16_t>(a % b);
    case Operator::bit_or:
      return a | b;
    case Operator::bit_and:
      return a & b;
    case Operator::equal:
      return a == b;
    case Operator::not_equal:
      return a != b;
    case Operator::greater:
      return a > b;
    case Operator::less:
      return a < b;
    case Operator::word_at:
      return array_word(e, a, b);
    default:
      return array_byte(e, a, b);  // Operator::byte_at
  }
}

// The one-byte constants' words, little-endian as the data segment's are.
constexpr auto small_constant_words = [] {
  std::array<uint8_t, 2 * (format::last_small_constant - format::first_small_constant + 1)> out{};
  for (size_t i = 0; i < out.size(); i += 2) out[i] = static_cast<uint8_t>(i / 2);
  return out;
}();

// The word an operand's place holds.
inline uint16_t operand_word(const uint8_t* place) {
  return static_cast<uint16_t>(place[0] | (place[1] << 8));
}

// Most expressions are one operand, or two operands and a binary operator, then 03h. These
// forms cannot warn or fault on the way, so they are evaluated here with the general loop's
// result; any other form gives back `position` itself (every short form ends past it), having
// read only bytes, for the loop to evaluate. Operands are variables and one-byte constants,
// found through Engine::operands.
inline Evaluated eval_short(Engine& e, uint16_t position) {
  const uint8_t* first = e.operands.at[e.ds.byte(position)];
  if (first == nullptr) return {0, position};
  const uint8_t second = e.ds.byte(static_cast<uint16_t>(position + 1));
  if (second == format::expression_end) {
    return {operand_word(first), static_cast<uint16_t>(position + 2)};
  }
  const uint8_t* other = e.operands.at[second];
  if (other == nullptr ||
      e.ds.byte(static_cast<uint16_t>(position + 3)) != format::expression_end) {
    return {0, position};
  }
  const uint8_t op = e.ds.byte(static_cast<uint16_t>(position + 2));
  const uint16_t a = operand_word(first);
  const uint16_t b = operand_word(other);
  const auto end = static_cast<uint16_t>(position + 4);
  // add to less take two operands, as do the array reads (eval_array_or_general); the flag and
  // random reads take constants or a flag index.
  using format::Operator;
  switch (static_cast<Operator>(op)) {
    case Operator::add:
    case Operator::subtract:
    case Operator::multiply:
    case Operator::divide:
    case Operator::modulo:
    case Operator::bit_or:
    case Operator::bit_and:
    case Operator::equal:
    case Operator::not_equal:
    case Operator::greater:
    case Operator::less:
      return {binary_operator(e, op, a, b), end};
    default:
      return {0, position};
  }
}

// Out of line, so that the short forms pay nothing for the loop's operand stack.
[[gnu::noinline]] Evaluated eval_general(Engine& e, uint16_t position);

// The short form of an array read (two operands, word_at or byte_at, then 03h), left here by
// eval_short so that its own forms keep nothing across a call and save no registers; every
// other form goes on to the general loop.
[[gnu::noinline]] Evaluated eval_array_or_general(Engine& e, uint16_t position) {
  const uint8_t* first = e.operands.at[e.ds.byte(position)];
  const uint8_t* other = e.operands.at[e.ds.byte(static_cast<uint16_t>(position + 1))];
  const uint8_t op = e.ds.byte(static_cast<uint16_t>(position + 2));
  using format::Operator;
  if (first != nullptr && other != nullptr &&
      (op == code_of(Operator::word_at) || op == code_of(Operator::byte_at)) &&
      e.ds.byte(static_cast<uint16_t>(position + 3)) == format::expression_end) {
    return {binary_operator(e, op, operand_word(first), operand_word(other)),
            static_cast<uint16_t>(position + 4)};
  }
  return eval_general(e, position);
}

}  // namespace

OperandPlaces::OperandPlaces(const DataSegment& ds) : at{} {
  for (int b = format::variable_at; b <= format::last_variable; ++b) {
    at[static_cast<size_t>(b)] = ds.data() + variable_offset(static_cast<uint8_t>(b));
  }
  for (int b = format::first_small_constant; b <= format::last_small_constant; ++b) {
    at[static_cast<size_t>(b)] =
        &small_constant_words[2 * static_cast<size_t>(b - format::first_small_constant)];
  }
}

Evaluated eval_expr(Engine& e, uint16_t position) {
  // A short form never ends where it starts, not even wrapping round the segment.
  if (const Evaluated v = eval_short(e, position); v.position != position) return v;
  return eval_array_or_general(e, position);
}

namespace {

Evaluated eval_general(Engine& e, uint16_t position) {
  const uint16_t start = position;
  uint16_t stack[expression_stack_size];
  int depth = 0;

  for (uint32_t n = 0; n < max_expression_bytes; ++n) {
    const uint16_t at = position;
    const uint8_t b = e.ds.byte(position);
    position = static_cast<uint16_t>(position + 1);
    if (b == format::expression_end) {
      return {depth > 0 ? stack[depth - 1] : no_value(e, start), position};
    }
    uint16_t value = 0;
    if (format::is_variable_byte(b)) {
      value = e.ds.word(variable_offset(b));
    } else if (format::is_small_constant(b)) {
      value = static_cast<uint16_t>(b - format::first_small_constant);
    } else if (format::is_operator_byte(b)) {
      if (b == code_of(format::Operator::flag) || b == code_of(format::Operator::random)) {
        const Evaluated c = read_constant(e, position);
        position = c.position;
        value =
            b == code_of(format::Operator::flag) ? read_flag(e, c.value) : next_random(e, c.value);
      } else if (b == code_of(format::Operator::flag_at)) {
        value = read_flag(e, depth > 0 ? stack[--depth] : missing_operand(e, start, b));
      } else {
        const uint16_t y = depth > 0 ? stack[--depth] : missing_operand(e, start, b);
        const uint16_t x = depth > 0 ? stack[--depth] : missing_operand(e, start, b);
        value = binary_operator(e, b, x, y);
      }
    } else if (format::is_constant_start(b)) {
      const Evaluated c = read_constant(e, at);
      position = c.position;
      value = c.value;
    } else {
      bad_expression_byte(e, at, b);
    }
    if (depth == expression_stack_size) stack_overflow(e, start);
    stack[depth++] = value;
  }
  script_fault(e, start, "the expression has no terminator");
}

}  // namespace

uint8_t read_flag(const Engine& e, uint16_t i) {
  const uint8_t b = e.ds.byte(static_cast<uint16_t>(layout::sb::flags + i / 2));
  return (i & 1) ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 0x0F);
}

void write_flag(Engine& e, uint16_t i, uint16_t v) {
  const uint8_t nibble = v >= 16 ? 15 : static_cast<uint8_t>(v);
  const uint16_t at = static_cast<uint16_t>(layout::sb::flags + i / 2);
  const uint8_t b = e.ds.byte(at);
  e.ds.set_byte(at, (i & 1) ? static_cast<uint8_t>((b & 0x0F) | (nibble << 4))
                            : static_cast<uint8_t>((b & 0xF0) | nibble));
}

uint16_t next_random(Engine& e, uint16_t n) {
  const uint16_t seed = static_cast<uint16_t>(e.ds.word(layout::random_seed) * 5 + 1);
  e.ds.set_word(layout::random_seed, seed);
  // A bound of 0 draws 0 (the seed still advances).
  return n == 0 ? 0 : static_cast<uint16_t>(seed % n);
}

}  // namespace velmo::engine
