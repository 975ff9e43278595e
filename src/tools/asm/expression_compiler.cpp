// Expressions: infix source to the engine's postfix bytes, and the values of directives, which
// are computed while assembling.
#include <utility>

#include "format/constant.h"
#include "format/data_space.h"
#include "format/operators.h"
#include "format/stream_bytes.h"
#include "format/system_names.h"
#include "tools/asm/source_parser.h"

namespace velmo::tools::assembly {

using format::find_system_name;
using format::Operator;
using format::OperatorInfo;
using format::SystemName;

namespace {

constexpr int max_nesting = 200;
constexpr int weakest_level = 1;
constexpr int operand_level = format::operand_precedence;

// The infix operator that token t spells at binding level `level`, or null.
const OperatorInfo* operator_at(const Token& t, int level) {
  if (t.kind != TokenKind::punct) return nullptr;
  for (const OperatorInfo& op : format::operators) {
    if (op.precedence == level && op.spelling == t.text) return &op;
  }
  return nullptr;
}

bool is_constant_bytes(const std::vector<uint8_t>& bytes) {
  const std::optional<format::DecodedConstant> c = format::decode_constant(bytes);
  return c && c->length == bytes.size();
}

}  // namespace

void SourceParser::parse_value_expression() {
  contents_meant_ = true;
  parse_expression();
  contents_meant_ = false;
}

void SourceParser::parse_expression() {
  const Token& t = peek();
  if (t.kind == TokenKind::raw_bytes && t.text == "postfix") {
    next();
    if (t.bytes.empty() || t.bytes.back() != format::expression_end) {
      fail(t, "postfix(..) holds the whole expression, its terminator 03 included");
    }
    return emit_bytes(t.bytes, t);
  }
  parse_binary(weakest_level);
  emit(format::expression_end, t);
}

void SourceParser::parse_binary(int level) {
  if (level == operand_level) return parse_operand();
  parse_binary(level + 1);
  while (const OperatorInfo* op = operator_at(peek(), level)) {
    const Token& t = next();
    parse_binary(level + 1);
    emit(code_of(op->op), t);
  }
}

void SourceParser::emit_constant(int64_t v, const Token& at) {
  if (v < 0 || v > 0xFFFF) fail(at, "a constant lies between 0 and 65535");
  emit_bytes(format::encode_constant(static_cast<uint16_t>(v)).span(), at);
}

void SourceParser::emit_label_constant(size_t token) {
  const Token& t = tokens_[token];
  // A name from .equ that is already defined is a plain number, written as the number would be.
  if (equ_names_.contains(t.text)) return emit_constant(labels_.find(t.text)->second, t);
  // The 16-bit form with its operand bytes filled in when the label is known.
  const format::ConstantBytes placeholder = format::encode_constant_long(0);
  emit(placeholder.bytes[0], t);
  fixups_.push_back({FixupKind::label_constant, out_.size(), token, depth_ > 0});
  emit_bytes(placeholder.span().subspan(1), t);
}

void SourceParser::parse_constant_operand() {
  const Token& t = peek();
  if (t.kind == TokenKind::number) {
    next();
    return emit_constant(static_cast<int64_t>(t.number), t);
  }
  if (t.kind == TokenKind::raw_bytes && t.text == "const") {
    next();
    if (!is_constant_bytes(t.bytes)) fail(t, "const(..) holds exactly one constant");
    return emit_bytes(t.bytes, t);
  }
  if (t.kind == TokenKind::identifier && !is_punct(peek(1), "(")) {
    if (const SystemName* n = find_system_name(t.text)) {
      next();
      return emit_constant(n->offset, t);
    }
    if (t.text.size() != 1 || t.text[0] < 'A' || t.text[0] > 'Z') {
      emit_label_constant(pos_);
      next();
      return;
    }
  }
  fail_unexpected(t, "a number");
}

void SourceParser::parse_operand() {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::number:
      next();
      return emit_constant(static_cast<int64_t>(t.number), t);
    case TokenKind::raw_bytes:
      if (t.text == "postfix") fail(t, "postfix(..) stands only for a whole expression");
      return parse_constant_operand();
    case TokenKind::punct:
      if (t.text == "@") {
        next();
        return emit(format::variable_at, t);
      }
      if (t.text == "(") {
        if (nesting_ >= max_nesting) fail(t, "parentheses nest too deep");
        next();
        ++nesting_;
        // Parentheses say that a system place's offset is meant.
        const bool outer = std::exchange(contents_meant_, false);
        parse_binary(weakest_level);
        contents_meant_ = outer;
        --nesting_;
        return expect_punct(")");
      }
      break;
    case TokenKind::identifier:
      break;
    default:
      fail_unexpected(t, "a value");
  }
  if (t.kind != TokenKind::identifier) fail_unexpected(t, "a value");
  const std::string& name = t.text;
  if (is_punct(peek(1), "(")) {
    if (name == "flag" || name == "random") {
      next();
      next();
      emit(code_of(name == "flag" ? Operator::flag : Operator::random), t);
      parse_constant_operand();
      return expect_punct(")");
    }
    if (name == "flag_at") {
      next();
      next();
      parse_binary(weakest_level);
      expect_punct(")");
      return emit(code_of(Operator::flag_at), t);
    }
    if (name == "word" || name == "byte") {
      next();
      next();
      // A system place's offset is what word() and byte() are given.
      const bool outer = std::exchange(contents_meant_, false);
      parse_binary(weakest_level);
      expect_punct(",");
      parse_binary(weakest_level);
      expect_punct(")");
      contents_meant_ = outer;
      return emit(code_of(name == "word" ? Operator::word_at : Operator::byte_at), t);
    }
    if (name == "sys") {
      next();
      next();
      const Token& n = peek();
      const std::string word_name = expect_identifier("a system word");
      const SystemName* s = find_system_name(word_name);
      if (s == nullptr || s->word < 0) fail(n, "'" + word_name + "' is no system word");
      expect_punct(")");
      emit_constant(format::sb::system_words, t);
      emit_constant(s->word, n);
      return emit(code_of(Operator::word_at), t);
    }
  }
  next();
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    return emit(format::letter_variable(name[0]), t);
  }
  if (const SystemName* s = find_system_name(name)) {
    if (contents_meant_) {
      warn(t.pos, "'" + name + "' is the offset of a system place, not its contents; write " +
                      (s->word >= 0 ? "sys(" + name + ")"
                                    : "word(" + name + ", 0) or byte(" + name + ", 0)") +
                      " to read it, or (" + name + ") to mean the offset");
    }
    return emit_constant(s->offset, t);
  }
  if (name == "flag" || name == "flag_at" || name == "random" || name == "word" || name == "byte" ||
      name == "sys" || name == "var" || name == "items") {
    fail(t, "'" + name + "' cannot stand here");
  }
  emit_label_constant(pos_ - 1);
}

// ---- assembly-time values ----

ConstValue SourceParser::eval_const(bool final) {
  return eval_binary(weakest_level, final);
}

ConstValue SourceParser::eval_binary(int level, bool final) {
  if (level == operand_level) return eval_operand(final);
  ConstValue a = eval_binary(level + 1, final);
  while (const OperatorInfo* op = operator_at(peek(), level)) {
    const Token& t = next();
    const ConstValue b = eval_binary(level + 1, final);
    a.known = a.known && b.known;
    if (!a.known) continue;
    const int64_t x = a.value;
    const int64_t y = b.value;
    switch (op->op) {
      case Operator::add:
        a.value = x + y;
        break;
      case Operator::subtract:
        a.value = x - y;
        break;
      case Operator::multiply:
        a.value = x * y;
        break;
      case Operator::divide:
      case Operator::modulo:
        if (y == 0) fail(t, "division by zero");
        a.value = op->op == Operator::divide ? x / y : x % y;
        break;
      case Operator::bit_or:
        a.value = x | y;
        break;
      case Operator::bit_and:
        a.value = x & y;
        break;
      case Operator::equal:
        a.value = x == y;
        break;
      case Operator::not_equal:
        a.value = x != y;
        break;
      case Operator::greater:
        a.value = x > y;
        break;
      default:
        a.value = x < y;
    }
    // 32 bits, as documented; this also keeps the arithmetic far from overflow.
    a.value = static_cast<int32_t>(static_cast<uint32_t>(a.value & 0xFFFFFFFF));
  }
  return a;
}

ConstValue SourceParser::eval_operand(bool final) {
  const Token& t = peek();
  if (t.kind == TokenKind::number) {
    next();
    if (t.number > 0xFFFFFFFF) fail(t, "the number does not fit in 32 bits");
    return {static_cast<int64_t>(t.number), true};
  }
  if (is_punct(t, "(")) {
    if (nesting_ >= max_nesting) fail(t, "parentheses nest too deep");
    next();
    ++nesting_;
    const ConstValue v = eval_binary(weakest_level, final);
    --nesting_;
    expect_punct(")");
    return v;
  }
  if (t.kind != TokenKind::identifier) fail_unexpected(t, "a value");
  next();
  if (const SystemName* s = find_system_name(t.text)) return {s->offset, true};
  if (t.text.size() == 1 && t.text[0] >= 'A' && t.text[0] <= 'Z') {
    fail(t, "a variable has no value while assembling");
  }
  const auto label = labels_.find(t.text);
  if (label != labels_.end()) return {label->second, true};
  if (final) fail(t, "'" + t.text + "' is no label or name");
  if (unknown_label_ == nullptr) unknown_label_ = &t;
  return {0, false};
}

int64_t SourceParser::known_value(int64_t low, int64_t high, std::string_view what) {
  const Token& start = peek();
  unknown_label_ = nullptr;
  const ConstValue v = eval_const(false);
  if (!v.known) {
    const Token& u = *unknown_label_;
    if (is_reserved_name(u.text)) fail(u, "'" + u.text + "' cannot stand here");
    fail(u, "'" + u.text + "' is no label defined before this point");
  }
  if (v.value < low || v.value > high) {
    fail(start, std::string(what) + " lies between " + std::to_string(low) + " and " +
                    std::to_string(high));
  }
  return v.value;
}

void SourceParser::emit_deferred(FixupKind kind, std::string_view what) {
  const Token& start = peek();
  const size_t token = pos_;
  const int64_t high = kind == FixupKind::byte ? 0xFF : 0xFFFF;
  const int width = kind == FixupKind::byte ? 1 : 2;
  const ConstValue v = eval_const(false);
  if (!v.known) {
    fixups_.push_back({kind, out_.size(), token, depth_ > 0});
    for (int i = 0; i < width; ++i) emit(0xFF, start);
    return;
  }
  if (v.value < 0 || v.value > high) {
    fail(start, std::string(what) + " lies between 0 and " + std::to_string(high));
  }
  emit(static_cast<uint8_t>(v.value), start);
  if (width == 2) emit(static_cast<uint8_t>(v.value >> 8), start);
}

void SourceParser::resolve_fixups() {
  for (const Fixup& f : fixups_) {
    const Token& t = tokens_[f.token];
    try {
      int64_t v = 0;
      if (f.kind == FixupKind::label_constant) {
        const auto label = labels_.find(t.text);
        if (label == labels_.end()) fail(t, "'" + t.text + "' is no label or name");
        v = label->second;
        if (v > 0xFFFF) fail(t, "the label lies beyond offset 65535");
        const format::ConstantBytes b = format::encode_constant_long(static_cast<uint16_t>(v));
        for (size_t i = 1; i < b.size && f.at + i - 1 < out_.size(); ++i) {
          out_[f.at + i - 1] = b.bytes[i];
        }
        continue;
      }
      pos_ = f.token;
      v = eval_const(true).value;
      const int64_t high = f.kind == FixupKind::byte ? 0xFF : 0xFFFF;
      if (v < 0 || v > high) {
        fail(t, std::string(f.kind == FixupKind::byte ? "a byte" : "a word") +
                    " lies between 0 and " + std::to_string(high));
      }
      const int width = f.kind == FixupKind::byte ? 1 : 2;
      for (int i = 0; i < width; ++i) {
        const auto b = static_cast<uint8_t>(v >> (8 * i));
        if (f.in_block && b <= format::block_start) {
          fail(t, "the value gives a byte 0x0" + std::to_string(b) +
                      ", which cannot stand inside a block");
        }
        if (f.at + static_cast<size_t>(i) < out_.size()) out_[f.at + static_cast<size_t>(i)] = b;
      }
    } catch (const ParseFailure& e) {
      error(e.pos, e.message);
    }
  }
}

}  // namespace velmo::tools::assembly
