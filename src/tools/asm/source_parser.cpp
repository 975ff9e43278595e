#include "tools/asm/source_parser.h"

#include "common/message_text.h"
#include "format/stream_bytes.h"
#include "format/system_names.h"
#include "tools/asm/spelling.h"

namespace velmo::tools::assembly {

using format::find_system_name;
using format::SystemName;

namespace {

// Deeper nesting than this is no script anyone writes; the bound keeps the parser's own
// recursion safe on any input.
constexpr int max_nesting = 200;

std::string hex_byte(unsigned b) {
  return hex(b & 0xFFu, 2);
}

bool is_variable_letter(std::string_view name) {
  return name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
}

}  // namespace

bool is_reserved_name(std::string_view name) {
  static constexpr std::string_view words[] = {"flag", "flag_at", "random",  "word", "byte",
                                               "sys",  "const",   "postfix", "var",  "items"};
  for (std::string_view w : words) {
    if (w == name) return true;
  }
  return is_variable_letter(name) || find_system_name(name) != nullptr;
}

SourceParser::SourceParser(const std::vector<Token>& tokens,
                           const std::array<uint16_t, dictionary_entries>& preset)
    : tokens_(tokens) {
  text_.dictionary = preset;
}

// ---- tokens ----

const Token& SourceParser::peek(size_t k) const {
  const size_t i = pos_ + k;
  return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

const Token& SourceParser::next() {
  const Token& t = peek();
  if (pos_ + 1 < tokens_.size()) ++pos_;
  return t;
}

bool SourceParser::is_punct(const Token& t, std::string_view p) const {
  return t.kind == TokenKind::punct && t.text == p;
}

bool SourceParser::is_ident(const Token& t, std::string_view name) const {
  return t.kind == TokenKind::identifier && t.text == name;
}

bool SourceParser::at_end_of_statement() const {
  const Token& t = peek();
  return t.kind == TokenKind::newline || t.kind == TokenKind::end_of_file || is_punct(t, "}");
}

void SourceParser::fail(const Token& t, std::string message) const {
  throw ParseFailure{t.pos, std::move(message)};
}

void SourceParser::fail_unexpected(const Token& t, std::string_view wanted) const {
  if (t.kind == TokenKind::bad) fail(t, t.text);
  std::string found;
  switch (t.kind) {
    case TokenKind::newline:
      found = "the end of the line";
      break;
    case TokenKind::end_of_file:
      found = "the end of the file";
      break;
    case TokenKind::string:
      found = "a string";
      break;
    case TokenKind::directive:
      found = "'." + t.text + "'";
      break;
    case TokenKind::raw_bytes:
      found = "'" + t.text + "(..)'";
      break;
    default:
      found = "'" + t.text + "'";
  }
  fail(t, std::string(wanted) + " expected, found " + found);
}

void SourceParser::expect_punct(std::string_view p) {
  if (!at_punct(p)) fail_unexpected(peek(), "'" + std::string(p) + "'");
  next();
}

void SourceParser::expect_end_of_statement() {
  if (!at_end_of_statement()) fail_unexpected(peek(), "the end of the line");
}

std::string SourceParser::expect_identifier(std::string_view what) {
  if (peek().kind != TokenKind::identifier) fail_unexpected(peek(), what);
  return next().text;
}

namespace {

// Thrown by error() to end the pass once enough errors are collected.
struct TooManyErrors {
  SourcePos pos;
};

}  // namespace

void SourceParser::error(SourcePos pos, std::string message) {
  if (!errors_.empty()) {
    const SourceError& last = errors_.back();
    if (last.line == pos.line && last.column == pos.column && last.message == message) return;
  }
  if (errors_.size() == max_errors) throw TooManyErrors{pos};
  errors_.push_back({pos.line, pos.column, std::move(message)});
}

void SourceParser::warn(SourcePos pos, std::string message) {
  warnings_.push_back({pos.line, pos.column, std::move(message)});
}

void SourceParser::skip_to_end_of_statement() {
  while (!at_end_of_statement()) next();
}

// ---- output ----

uint32_t SourceParser::here() const {
  return static_cast<uint32_t>(base_ + out_.size());
}

void SourceParser::emit(uint8_t b, const Token& at) {
  if (depth_ > 0 && b <= format::block_start) {
    error(at.pos, "the byte " + hex_byte(b) +
                      " cannot stand inside a block: the engine finds blocks by counting it");
  }
  const size_t limit = data_format_ ? data_limit : script_limit;
  if (out_.size() >= limit && !size_reported_) {
    size_reported_ = true;
    error(at.pos, "the script grows beyond " + std::to_string(limit) + " bytes here");
  }
  // Past the limit the bytes no longer matter; keeping them would only cost memory.
  if (out_.size() <= limit) out_.push_back(b);
}

void SourceParser::emit_bytes(std::span<const uint8_t> bytes, const Token& at) {
  for (uint8_t b : bytes) emit(b, at);
}

void SourceParser::open_block() {
  out_.push_back(format::block_start);
  ++depth_;
}

void SourceParser::close_block() {
  --depth_;
  out_.push_back(format::block_end);
}

// ---- the pass ----

PassResult SourceParser::run() {
  while (peek().kind == TokenKind::newline) next();
  first_item_ = pos_;
  if (peek().kind == TokenKind::directive && peek().text == "format") {
    next();
    if (is_ident(peek(), "data")) {
      data_format_ = true;
    } else {
      error(peek().pos, "the only format is 'data'");
    }
  }
  PassResult r;
  // The dictionary sweep reports errors too, so it stops at the error limit like the items.
  try {
    pos_ = 0;
    sweep_dictionary();
    pos_ = 0;
    if (!data_format_) out_.assign(script_header_size, 0);
    parse_items(false, peek());
    if (!data_format_ && !code_offset_) error(peek().pos, "the script has no .code");
    if (!data_format_ && code_offset_ && !ended_) {
      warn(peek().pos,
           "the script has no END after its code: the engine reads on past the last "
           "statement");
    }
    resolve_fixups();
  } catch (const TooManyErrors& stop) {
    r.stopped_at = stop.pos;
  }
  if (!data_format_ && out_.size() >= script_header_size) {
    format::write_code_offset(out_,
                              static_cast<uint16_t>(code_offset_.value_or(script_header_size)));
    for (int i = 0; i < dictionary_entries; ++i) {
      format::write_dictionary_entry(out_, i, text_.dictionary[static_cast<size_t>(i)]);
    }
  }
  r.bytes = std::move(out_);
  r.errors = std::move(errors_);
  r.warnings = std::move(warnings_);
  r.wants_frequent = wants_frequent_;
  r.text = text_;
  r.texts = std::move(texts_);
  return r;
}

void SourceParser::parse_items(bool in_block, const Token& opener) {
  for (;;) {
    const Token& t = peek();
    if (t.kind == TokenKind::newline) {
      next();
      continue;
    }
    if (t.kind == TokenKind::end_of_file) {
      if (in_block) error(opener.pos, "this block has no closing '}'");
      return;
    }
    if (is_punct(t, "}")) {
      if (in_block) return;
      error(t.pos, "'}' closes no block");
      next();
      continue;
    }
    const int depth = depth_;
    const int nesting = nesting_;
    try {
      parse_line();
    } catch (const ParseFailure& f) {
      depth_ = depth;
      nesting_ = nesting;
      error(f.pos, f.message);
      recover();
    }
  }
}

// Skips the rest of a line that failed. Blocks that the line opens are read on, so that their
// closing braces do not end the block around them.
void SourceParser::recover() {
  for (;;) {
    int open = 0;
    while (peek().kind != TokenKind::newline && peek().kind != TokenKind::end_of_file) {
      if (at_punct("}")) {
        if (open == 0) break;
        --open;
      } else if (at_punct("{")) {
        ++open;
      }
      next();
    }
    if (open == 0) return;
    if (nesting_ >= max_nesting) return;
    for (int i = 0; i < open; ++i) {
      const Token& opener = peek();
      ++nesting_;
      ++depth_;
      parse_items(true, opener);
      --depth_;
      --nesting_;
      if (at_punct("}")) next();
    }
  }
}

void SourceParser::parse_line() {
  contents_meant_ = false;  // a failure may have left it set
  while (peek().kind == TokenKind::identifier && is_punct(peek(1), ":")) {
    const Token& name = next();
    next();
    define_label(name, here());
  }
  if (at_end_of_statement()) return;
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::string:
      while (peek().kind == TokenKind::string) parse_text(next());
      break;
    case TokenKind::directive:
      parse_directive(next());
      break;
    case TokenKind::identifier:
      parse_statement(next());
      break;
    default:
      if (is_punct(t, "{")) {
        parse_block();
        break;
      }
      fail_unexpected(t, "a statement");
  }
  expect_end_of_statement();
}

void SourceParser::define_label(const Token& name, uint32_t value) {
  if (is_reserved_name(name.text)) fail(name, "'" + name.text + "' is a reserved name");
  if (!labels_.emplace(name.text, value).second) {
    fail(name, "the label '" + name.text + "' is defined twice");
  }
}

void SourceParser::parse_block() {
  const Token& opener = peek();
  if (nesting_ >= max_nesting) fail(opener, "blocks nest too deep");
  expect_punct("{");
  ++nesting_;
  open_block();
  parse_items(true, opener);
  if (at_punct("}")) next();
  close_block();
  --nesting_;
}

void SourceParser::parse_text(const Token& literal, TextKind kind) {
  std::vector<uint8_t> bytes;
  TextError e;
  if (!text_.encode_text(literal.pieces, rawtext_, bytes, e)) throw ParseFailure{e.pos, e.message};
  const size_t start = out_.size();
  emit_bytes(bytes, literal);
  list_text(literal, kind, start);
  warn_one_byte_look_alikes(literal);
}

void SourceParser::list_text(const Token& literal, TextKind kind, size_t start) {
  if (out_.size() == start) return;  // an empty literal wrote nothing to rewrite
  texts_.push_back({static_cast<uint32_t>(start),
                    static_cast<uint32_t>(out_.size() - start),
                    kind,
                    literal.pos.line,
                    literal.pos.column,
                    {}});
}

// The one-byte font draws these two ASCII characters in their JIS X 0201 shapes.
void SourceParser::warn_one_byte_look_alikes(const Token& literal) {
  for (const TextPiece& p : literal.pieces) {
    if (p.kind != TextPiece::Kind::character) continue;
    if (p.code == U'\\') {
      warn(p.pos,
           "a one-byte '\\' shows as a yen sign in the one-byte font; write '＼' for a "
           "backslash, '¥' for the yen sign, or \\x5C to keep the byte");
    } else if (p.code == U'~') {
      warn(p.pos,
           "a one-byte '~' shows as an overline in the one-byte font; write '～' for a "
           "tilde, '‾' for the overline, or \\x7E to keep the byte");
    }
  }
}

// ---- statements ----

void SourceParser::parse_statement(const Token& m) {
  if (m.text == "END") {
    if (depth_ == 0 && code_offset_) ended_ = true;
    return emit(format::block_end, m);
  }
  if (m.text == "STOP") {
    // The engine would take this 02h as part of the statement before it.
    if (reads_on_.end == out_.size()) {
      fail(m, "STOP directly after " + std::string(reads_on_.what) + " is read as " +
                  std::string(reads_on_.read_as) +
                  ", not as the end of the block; put an empty block '{ }' on a line between them");
    }
    return emit(format::separator, m);
  }
  const format::StatementInfo* s = format::statement_named(m.text);
  if (s == nullptr) {
    if (m.text == "ELSE") fail(m, "ELSE stands on the line of the '}' that ends the IF block");
    std::string message = "unknown mnemonic '" + m.text + "'";
    if (const std::optional<std::string_view> near = nearest_mnemonic(m.text)) {
      message += "; did you mean " + std::string(*near) + "?";
    }
    fail(m, message);
  }
  const Modifiers mods = parse_modifiers(*s);
  emit_statement_code(*s, mods, m);
  statement_ = s->mnemonic;
  ReadsOn reads_on;
  const ReadsOn value_list{0, "a value list", "a separator before one more value"};
  switch (s->operands) {
    case format::Operands::none:
      break;
    case format::Operands::args: {
      const int count = parse_args();
      if (count > 0) reads_on = {0, "an argument list", "a separator before one more argument"};
      check_arg_count(*s, count, m);
      break;
    }
    case format::Operands::flag_values:
      parse_constant_operand();
      expect_punct(",");
      parse_value_list();
      reads_on = value_list;
      break;
    case format::Operands::expr_values:
      parse_expression();
      expect_punct(",");
      parse_value_list();
      reads_on = value_list;
      break;
    case format::Operands::var_expr:
      emit_variable();
      expect_punct("=");
      parse_value_expression();
      break;
    case format::Operands::var_expr_values:
      emit_variable();
      expect_punct("[");
      parse_expression();
      expect_punct("]");
      expect_punct("=");
      parse_value_list();
      reads_on = value_list;
      break;
    case format::Operands::if_chain:
      parse_if();
      reads_on = {0, "an IF", "the separator of an ELSE part"};
      break;
    case format::Operands::while_loop:
      emit(mods.skip.value_or(format::default_while_skip),
           mods.skip_token != nullptr ? *mods.skip_token : m);
      parse_value_expression();
      parse_block();
      break;
  }
  if (!reads_on.what.empty()) {
    reads_on_ = reads_on;
    reads_on_.end = out_.size();
  }
}

SourceParser::Modifiers SourceParser::parse_modifiers(const format::StatementInfo& s) {
  Modifiers m;
  if (!at_punct("<")) return m;
  const bool has_short = format::has_short_form(s);
  next();
  for (;;) {
    const Token& t = peek();
    const std::string name = expect_identifier("a modifier");
    if (name == "long") {
      if (!has_short) fail(t, std::string(s.mnemonic) + " has no one-byte form");
      m.long_form = true;
    } else if (name == "skip") {
      if (s.operands != format::Operands::while_loop) fail(t, "only WHILE takes skip=");
      expect_punct("=");
      // A plain number: the '>' that closes the modifiers would read as an operator.
      const Token& v = peek();
      if (v.kind != TokenKind::number) fail_unexpected(v, "a number");
      if (next().number > 0xFF) fail(v, "the skip byte lies between 0 and 255");
      m.skip = static_cast<uint8_t>(v.number);
      m.skip_token = &v;
    } else {
      fail(t, "unknown modifier '" + name + "'");
    }
    if (at_punct(",")) {
      next();
      continue;
    }
    expect_punct(">");
    return m;
  }
}

void SourceParser::emit_statement_code(const format::StatementInfo& s, const Modifiers& m,
                                       const Token& at) {
  if (!s.extended) return emit(s.code, at);
  const int short_index = s.code - format::first_extended_code;
  if (!m.long_form && short_index < format::short_extended_count) {
    return emit(static_cast<uint8_t>(format::first_short_extended + short_index), at);
  }
  emit(format::extended_prefix, at);
  emit(s.code, at);
}

int SourceParser::parse_args() {
  if (at_end_of_statement()) return 0;
  for (int count = 1;; ++count) {
    if (count > 15) fail(peek(), "more than 15 arguments");
    parse_arg();
    if (!at_punct(",")) return count;
    emit(format::separator, next());
  }
}

void SourceParser::check_arg_count(const format::StatementInfo& s, int count, const Token& at) {
  if (count >= s.min_args && count <= s.max_args) return;
  if (count == 0 && s.or_none) return;
  std::string takes = s.min_args == s.max_args ? std::to_string(s.max_args)
                      : s.min_args == 0
                          ? "at most " + std::to_string(s.max_args)
                          : std::to_string(s.min_args) + " to " + std::to_string(s.max_args);
  takes += s.max_args == 1 ? " argument" : " arguments";
  if (s.or_none) takes += " or none";
  const std::string given = count == 0 ? "none" : std::to_string(count);
  const std::string why =
      count < s.min_args
          ? "the engine takes the missing ones from what an earlier statement left in their places"
          : "the engine reads only the first " + std::to_string(s.max_args);
  warn(at.pos, std::string(s.mnemonic) + " takes " + takes + ", not " + given + "; " + why);
}

void SourceParser::parse_arg() {
  const Token& t = peek();
  if (t.kind == TokenKind::string) {
    next();
    std::vector<uint8_t> bytes{format::text_run};
    TextError e;
    if (!encode_plain(t.pieces, true, bytes, e)) throw ParseFailure{e.pos, e.message};
    bytes.push_back(format::text_run);
    const size_t start = out_.size() + 1;
    emit_bytes(bytes, t);
    if (out_.size() > start) {
      texts_.push_back({static_cast<uint32_t>(start),
                        static_cast<uint32_t>(out_.size() - start - 1), TextKind::argument,
                        t.pos.line, t.pos.column, statement_});
    }
    return;
  }
  if (is_punct(t, "{")) return parse_block();
  if (is_ident(t, "items") && is_punct(peek(1), "{")) return parse_item_list();
  parse_expression();
}

void SourceParser::parse_item_list() {
  next();  // items
  const Token& opener = peek();
  expect_punct("{");
  open_block();
  auto skip_newlines = [&] {
    while (peek().kind == TokenKind::newline) next();
  };
  for (;;) {
    skip_newlines();
    if (at_punct("[")) {
      emit(format::item_condition_mark, next());
      parse_expression();
      expect_punct("]");
    }
    for (;;) {
      skip_newlines();
      const Token& t = peek();
      if (t.kind == TokenKind::string) {
        parse_text(next(), TextKind::item);
      } else if (t.kind == TokenKind::directive && t.text == "byte") {
        next();
        for (;;) {
          emit_deferred(FixupKind::byte, "a byte");
          if (!at_punct(",")) break;
          next();
        }
      } else {
        break;
      }
    }
    if (at_punct("|")) {
      emit(format::separator, next());
      continue;
    }
    if (peek().kind == TokenKind::end_of_file) fail(opener, "this item list has no closing '}'");
    expect_punct("}");
    break;
  }
  close_block();
}

void SourceParser::parse_value_list() {
  for (;;) {
    parse_expression();
    if (!at_punct(",")) return;
    emit(format::separator, next());
  }
}

void SourceParser::emit_variable() {
  const Token& t = peek();
  emit(parse_variable(), t);
}

uint8_t SourceParser::parse_variable() {
  const Token& t = peek();
  if (is_punct(t, "@")) {
    next();
    return format::variable_at;
  }
  if (t.kind != TokenKind::identifier) fail_unexpected(t, "a variable");
  next();
  if (is_variable_letter(t.text)) return format::letter_variable(t.text[0]);
  if (t.text == "var") {
    expect_punct("(");
    const auto v = static_cast<uint8_t>(known_value(0, 255, "a variable byte"));
    expect_punct(")");
    return v;
  }
  const SystemName* n = find_system_name(t.text);
  if (n != nullptr && n->word >= 0) return format::system_word_variable(n->word);
  fail(t, "'" + t.text + "' is no variable (A to Z, @, a system word or var(N))");
}

void SourceParser::parse_if() {
  for (;;) {
    parse_value_expression();
    parse_block();
    if (!is_ident(peek(), "ELSE")) return;
    emit(format::separator, next());
    if (is_ident(peek(), "IF")) {
      emit(format::else_if_mark, next());
      continue;
    }
    parse_block();
    return;
  }
}

}  // namespace velmo::tools::assembly
