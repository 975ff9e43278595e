#include "tools/disasm/disasm_expression.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "format/constant.h"
#include "format/data_space.h"
#include "format/operators.h"
#include "format/stream_bytes.h"
#include "format/system_names.h"
#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

namespace {

using format::Operator;
using format::OperatorInfo;

// The engine's evaluator holds at most this many values.
constexpr size_t stack_limit = 256;

// Binding strength: a higher level binds tighter; operands and calls bind tightest.
constexpr int operand_level = format::operand_precedence;
// The assembler takes parentheses (and calls) nested this deep and no deeper; an expression
// that would need more is written in postfix form.
constexpr int max_nesting = 100;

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

Node binary_node(Node x, Node y, const OperatorInfo& op) {
  // Left-associative: an operand on the right of an equal level needs the parentheses too.
  if (x.level < op.precedence) {
    x.text = "(" + x.text + ")";
    ++x.nesting;
  }
  if (y.level <= op.precedence) {
    y.text = "(" + y.text + ")";
    ++y.nesting;
  }
  x.text += ' ';
  x.text += op.spelling;
  x.text += ' ';
  x.text += y.text;
  return {std::move(x.text), op.precedence, std::nullopt, std::max(x.nesting, y.nesting)};
}

// The place that word(B, I) or byte(B, I) reads, for a comment, when B and I are numbers.
void name_place(Links* links, const Node& base, const Node& index, bool words) {
  if (links == nullptr || !base.canonical || !index.canonical) return;
  const unsigned at = *base.canonical + (words ? 2U : 1U) * unsigned{*index.canonical};
  if (at > 0xFFFF) return;
  if (const format::SystemName* name = place_at(static_cast<uint16_t>(at))) {
    links->places.push_back("byte(" + base.text + ", " + index.text + ") is " +
                            std::string(name->name));
  }
}

Node array_node(Node base, const Node& index, bool words) {
  if (words && base.canonical == format::sb::system_words && index.canonical) {
    if (const format::SystemName* name = format::system_word_name(*index.canonical)) {
      return {"sys(" + std::string(name->name) + ")", operand_level, std::nullopt, 1};
    }
  }
  // The system words' base is word 0 too; a name there would read as that one word.
  if (base.canonical && base.canonical != format::sb::system_words) {
    if (const format::SystemName* name = place_at(*base.canonical)) base.text = name->name;
  }
  const std::string_view call =
      format::operator_info(words ? Operator::word_at : Operator::byte_at).spelling;
  return {std::string(call) + "(" + base.text + ", " + index.text + ")", operand_level,
          std::nullopt, 1 + std::max(base.nesting, index.nesting)};
}

// Notes a constant that may be an offset; shows it by its label once the writer gave it one.
void link_constant(Links* links, size_t at, size_t length, const Constant& k, std::string& text) {
  if (links == nullptr) return;
  if (const auto name = links->names.find(at); name != links->names.end()) {
    text = name->second;
    return;
  }
  FoundConstant f;
  f.at = at;
  f.length = length;
  f.value = k.value;
  f.label_form = k.label_form;
  f.canonical = k.canonical;
  links->constants.push_back(f);
}

std::string variable_name(uint8_t b) {
  return b == format::variable_at
             ? "@"
             : std::string(1, static_cast<char>('A' + (b - format::first_letter_variable)));
}

}  // namespace

const format::SystemName* place_at(uint16_t offset) {
  for (const format::SystemName& n : format::system_names()) {
    if (n.offset == offset) return &n;
  }
  return nullptr;
}

std::optional<Constant> read_constant(Cursor& c) {
  const int first = c.peek();
  const size_t length = first < 0 ? 0 : format::constant_length(static_cast<uint8_t>(first));
  if (length == 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < length; ++i) {
    const int b = c.take();
    if (b < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(b));
  }
  const std::optional<format::DecodedConstant> d = format::decode_constant(bytes);
  if (!d) return std::nullopt;
  Constant k;
  k.value = d->value;
  k.canonical = format::encode_constant(d->value) == std::span<const uint8_t>(bytes);
  k.label_form = format::encode_constant_long(d->value) == std::span<const uint8_t>(bytes);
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

std::optional<std::string> read_expression(Cursor& c, Links* links) {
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
    if (b < 0) return std::nullopt;
    const auto byte = static_cast<uint8_t>(b);
    if (byte == format::expression_end) {
      c.take();
      break;
    }
    if (format::is_variable_byte(byte)) {
      c.take();
      push({variable_name(byte), operand_level, std::nullopt});
    } else if (format::is_constant_start(byte)) {
      const size_t at = c.pos;
      const std::optional<Constant> k = read_constant(c);
      if (!k) return std::nullopt;
      Node n = constant_node(*k);
      link_constant(links, at, c.pos - at, *k, n.text);
      push(std::move(n));
    } else if (!format::is_operator_byte(byte)) {
      return std::nullopt;
    } else if (const OperatorInfo& op = format::operator_info(byte); op.constant_operand) {
      if (c.take() < 0) return std::nullopt;
      const std::optional<Constant> k = read_constant(c);
      if (!k) return std::nullopt;
      // flag(N) and random(N) take a number, which the assembler writes in canonical form.
      if (!k->canonical) infix = false;
      push({std::string(op.spelling) + "(" + k->text + ")", operand_level, std::nullopt, 1});
    } else if (op.operands == 1) {
      c.take();
      pop(1);
      if (infix) {
        Node e = std::move(stack.back());
        stack.pop_back();
        push({std::string(op.spelling) + "(" + e.text + ")", operand_level, std::nullopt,
              e.nesting + 1});
      } else {
        push({});
      }
    } else {
      c.take();
      pop(2);
      if (infix) {
        Node y = std::move(stack.back());
        stack.pop_back();
        Node x = std::move(stack.back());
        stack.pop_back();
        if (format::is_infix(op)) {
          push(binary_node(std::move(x), std::move(y), op));
        } else {
          // A word of the system words shows as sys(name); a byte of them gets a comment.
          if (op.op == Operator::byte_at && x.canonical == format::sb::system_words) {
            name_place(links, x, y, false);
          }
          push(array_node(x, y, op.op == Operator::word_at));
        }
      } else {
        push({});
      }
    }
    if (overflow) return std::nullopt;
  }
  if (infix && stack.size() == 1) return std::move(stack.front().text);
  return postfix_text(c.bytes.subspan(start, c.pos - start));
}

}  // namespace velmo::tools::disasm
