#include "engine/script/expression.h"

#include <sstream>

#include "engine/graphics/pages.h"

namespace velmo::engine {

namespace {

// A well-formed expression is short; one that runs on this long has lost its terminator.
constexpr uint32_t max_expression_bytes = 0x10000;

std::string hex_byte(uint8_t b) {
  std::ostringstream s;
  s << "0x" << std::hex << std::uppercase << (b < 0x10 ? "0" : "") << int{b};
  return s.str();
}

uint16_t array_word(Engine& e, uint16_t base, uint16_t index) {
  const uint16_t bank = base == 0xE256 ? 0 : e.ds.word(layout::sb::bank_select);
  return e.memory().read16(bank_segment(e, bank), static_cast<uint16_t>(base + 2 * index));
}

uint8_t array_byte(Engine& e, uint16_t base, uint16_t index) {
  return e.memory().read8(bank_segment(e, e.ds.word(layout::sb::bank_select)),
                          static_cast<uint16_t>(base + index));
}

}  // namespace

bool is_constant_byte(uint8_t b) {
  return (b >= 0x30 && b <= 0x3F) || (b >= 0x07 && b <= 0x09);
}

Evaluated read_constant(Engine& e, uint16_t position) {
  const uint8_t b = e.ds.byte(position);
  auto six = [&](int k) { return e.ds.byte(static_cast<uint16_t>(position + k)) >> 2; };
  switch (b) {
    case 0x07:
      return {static_cast<uint16_t>(six(1)), static_cast<uint16_t>(position + 2)};
    case 0x08:
      return {static_cast<uint16_t>(six(1) * 64 + six(2)), static_cast<uint16_t>(position + 3)};
    case 0x09:
      return {static_cast<uint16_t>(six(1) * 4096 + six(2) * 64 + six(3)),
              static_cast<uint16_t>(position + 4)};
    default:
      if (b >= 0x30 && b <= 0x3F)
        return {static_cast<uint16_t>(b - 0x30), static_cast<uint16_t>(position + 1)};
      script_fault(e, position, "byte " + hex_byte(b) + " is no constant");
  }
}

Evaluated eval_expr(Engine& e, uint16_t position) {
  const uint16_t start = position;
  uint16_t stack[expression_stack_size];
  int depth = 0;
  auto push = [&](uint16_t v) {
    if (depth == expression_stack_size) {
      script_fault(e, start, "the expression holds more than 256 operands");
    }
    stack[depth++] = v;
  };
  auto pop = [&](uint8_t op) -> uint16_t {
    if (depth > 0) return stack[--depth];
    e.warn(start, "operator " + hex_byte(op) + " finds too few operands; 0 is taken");
    return 0;
  };

  for (uint32_t n = 0; n < max_expression_bytes; ++n) {
    const uint16_t at = position;
    const uint8_t b = e.ds.byte(position++);
    if (b == 0x03) {
      if (depth == 0) {
        e.warn(start, "the expression gives no value; 0 is taken");
        return {0, position};
      }
      return {stack[depth - 1], position};
    }
    if (b >= 0x40 && b <= 0x5A) {
      push(e.ds.word(variable_offset(b)));
      continue;
    }
    if (b >= 0x20 && b <= 0x2F) {
      switch (b) {
        case 0x2D: {
          const Evaluated c = read_constant(e, position);
          position = c.position;
          push(read_flag(e, c.value));
          continue;
        }
        case 0x2F: {
          const Evaluated c = read_constant(e, position);
          position = c.position;
          push(next_random(e, c.value));
          continue;
        }
        case 0x2E:
          push(read_flag(e, pop(b)));
          continue;
        default:
          break;
      }
      const uint16_t y = pop(b);
      const uint16_t x = pop(b);
      uint16_t r = 0;
      switch (b) {
        case 0x20:
          r = static_cast<uint16_t>(x + y);
          break;
        case 0x21:
          r = y > x ? 0 : static_cast<uint16_t>(x - y);
          break;
        case 0x22:
          r = static_cast<uint16_t>(x * y);
          break;
        // Division by 0 gives all ones and modulo by 0 the dividend, as dividers commonly do.
        case 0x23:
          r = y == 0 ? 0xFFFF : static_cast<uint16_t>(x / y);
          break;
        case 0x24:
          r = y == 0 ? x : static_cast<uint16_t>(x % y);
          break;
        case 0x25:
          r = x | y;
          break;
        case 0x26:
          r = x & y;
          break;
        case 0x27:
          r = x == y;
          break;
        case 0x28:
          r = x != y;
          break;
        case 0x29:
          r = x > y;
          break;
        case 0x2A:
          r = x < y;
          break;
        case 0x2B:
          r = array_word(e, x, y);
          break;
        case 0x2C:
          r = array_byte(e, x, y);
          break;
        default:
          break;
      }
      push(r);
      continue;
    }
    if (is_constant_byte(b)) {
      const Evaluated c = read_constant(e, at);
      position = c.position;
      push(c.value);
      continue;
    }
    script_fault(e, at, "byte " + hex_byte(b) + " cannot stand in an expression");
  }
  script_fault(e, start, "the expression has no terminator");
}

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
