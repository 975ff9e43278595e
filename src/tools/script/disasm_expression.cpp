#include "tools/script/disasm_expression.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "tools/script/constant.h"
#include "tools/script/disasm_writer.h"
#include "tools/script/system_names.h"

namespace velmo::tools::disasm {

namespace {

// The engine's evaluator holds at most this many values.
constexpr size_t stack_limit = 256;
constexpr uint16_t system_word_base = 0xE256;

// Binding strength: a higher level binds tighter; operands and calls bind tightest.
constexpr int operand_level = 7;
// The assembler takes parentheses (and calls) nested this deep and no deeper; an expression
// that would need more is written in postfix form.
constexpr int max_nesting = 100;

struct BinaryOperator {
  std::string_view symbol;
  int level;
};

// Codes 20h to 2Ah.
constexpr BinaryOperator binary_operators[] = {
    {"+", 5}, {"-", 5},  {"*", 6},  {"/", 6}, {"%", 6}, {"|", 1},
    {"&", 2}, {"==", 3}, {"!=", 3}, {">", 4}, {"<", 4},
};

struct Node {
  std::string text;
  int level = operand_level;
  std::optional<uint16_t> canonical;  // the value, when the node is a constant in canonical form
  int nesting = 0;                    // how deep parentheses and calls nest in the text
};

Node constant_node(const Constant& k) {
  Node n{k.text, operand_level, std::nullopt};
  if (k.canonical) n.canonical = k.value;
  return n;
}

std::string postfix_text(std::span<const uint8_t> bytes) {
  std::string s = "postfix(";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) s += ' ';
    s += hex_digits(bytes[i]);
  }
  return s + ")";
}

Node binary_node(Node x, Node y, const BinaryOperator& op) {
  // Left-associative: an operand on the right of an equal level needs the parentheses too.
  if (x.level < op.level) {
    x.text = "(" + x.text + ")";
    ++x.nesting;
  }
  if (y.level <= op.level) {
    y.text = "(" + y.text + ")";
    ++y.nesting;
  }
  x.text += ' ';
  x.text += op.symbol;
  x.text += ' ';
  x.text += y.text;
  return {std::move(x.text), op.level, std::nullopt, std::max(x.nesting, y.nesting)};
}

Node array_node(const Node& base, const Node& index, bool words) {
  if (words && base.canonical == system_word_base && index.canonical) {
    if (const SystemName* name = system_word_name(*index.canonical)) {
      return {"sys(" + std::string(name->name) + ")", operand_level, std::nullopt, 1};
    }
  }
  return {std::string(words ? "word(" : "byte(") + base.text + ", " + index.text + ")",
          operand_level, std::nullopt, 1 + std::max(base.nesting, index.nesting)};
}

std::string variable_name(uint8_t b) {
  return b == 0x40 ? "@" : std::string(1, static_cast<char>('A' + (b - 0x41)));
}

}  // namespace

std::optional<Constant> read_constant(Cursor& c) {
  const int first = c.peek();
  size_t length = 0;
  if (first >= 0x30 && first <= 0x3F) {
    length = 1;
  } else if (first >= 0x07 && first <= 0x09) {
    length = static_cast<size_t>(first) - 0x07 + 2;
  } else {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < length; ++i) {
    const int b = c.take();
    if (b < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(b));
  }
  const std::optional<DecodedConstant> d = decode_constant(bytes);
  if (!d) return std::nullopt;
  Constant k;
  k.value = d->value;
  k.canonical = encode_constant(d->value) == bytes;
  if (k.canonical) {
    k.text = std::to_string(d->value);
  } else {
    k.text = "const(";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) k.text += ' ';
      k.text += hex_digits(bytes[i]);
    }
    k.text += ")";
  }
  return k;
}

std::optional<std::string> read_expression(Cursor& c) {
  const size_t start = c.pos;
  std::vector<Node> stack;
  size_t depth = 0;  // the engine's count of values, which goes on when the infix form is lost
  bool infix = true;
  bool overflow = false;
  auto push = [&](Node n) {
    if (depth == stack_limit) overflow = true;
    if (n.nesting > max_nesting) infix = false;
    ++depth;
    if (infix) stack.push_back(std::move(n));
  };
  auto pop = [&](size_t n) {
    if (depth < n) infix = false;
    depth = depth < n ? 0 : depth - n;
  };
  for (;;) {
    const int b = c.peek();
    if (b == 0x03) {
      c.take();
      break;
    }
    if (b >= 0x40 && b <= 0x5A) {
      c.take();
      push({variable_name(static_cast<uint8_t>(b)), operand_level, std::nullopt});
    } else if ((b >= 0x30 && b <= 0x3F) || (b >= 0x07 && b <= 0x09)) {
      const std::optional<Constant> k = read_constant(c);
      if (!k) return std::nullopt;
      push(constant_node(*k));
    } else if (b == 0x2D || b == 0x2F) {
      if (c.take() < 0) return std::nullopt;
      const std::optional<Constant> k = read_constant(c);
      if (!k) return std::nullopt;
      // flag(N) and random(N) take a number, which the assembler writes in canonical form.
      if (!k->canonical) infix = false;
      push({std::string(b == 0x2D ? "flag(" : "random(") + k->text + ")", operand_level,
            std::nullopt, 1});
    } else if (b == 0x2E) {
      c.take();
      pop(1);
      if (infix) {
        Node e = std::move(stack.back());
        stack.pop_back();
        push({"flag_at(" + e.text + ")", operand_level, std::nullopt, e.nesting + 1});
      } else {
        push({});
      }
    } else if (b >= 0x20 && b <= 0x2C) {
      c.take();
      pop(2);
      if (infix) {
        Node y = std::move(stack.back());
        stack.pop_back();
        Node x = std::move(stack.back());
        stack.pop_back();
        push(b >= 0x2B ? array_node(x, y, b == 0x2B)
                       : binary_node(std::move(x), std::move(y), binary_operators[b - 0x20]));
      } else {
        push({});
      }
    } else {
      return std::nullopt;
    }
    if (overflow) return std::nullopt;
  }
  if (infix && stack.size() == 1) return std::move(stack.front().text);
  return postfix_text(c.bytes.subspan(start, c.pos - start));
}

}  // namespace velmo::tools::disasm
