#include "tools/asm/lexer.h"

#include <algorithm>

#include "tools/sjis/sjis.h"

namespace velmo::tools::assembly {

namespace {

constexpr uint64_t number_ceiling = uint64_t{1} << 40;

bool is_ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_ident_char(char c) {
  return is_ident_start(c) || (c >= '0' && c <= '9');
}
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Lexer {
 public:
  explicit Lexer(std::string_view s) : src_(s) {}

  std::vector<Token> run() {
    while (i_ < src_.size()) step();
    Token eof;
    eof.pos = here();
    tokens_.push_back(eof);
    return std::move(tokens_);
  }

 private:
  SourcePos here() const { return {line_, column_}; }
  char at(size_t k = 0) const { return i_ + k < src_.size() ? src_[i_ + k] : '\0'; }

  // Moves over one character (one UTF-8 sequence counts as one column).
  void advance() {
    if (i_ >= src_.size()) return;
    if (src_[i_] == '\n') {
      ++line_;
      column_ = 1;
      ++i_;
      return;
    }
    const std::optional<Utf8Char> c = next_utf8(src_.substr(i_));
    i_ += c ? c->length : 1;
    ++column_;
  }

  Token& push(TokenKind kind, SourcePos pos, std::string text = {}) {
    Token t;
    t.kind = kind;
    t.pos = pos;
    t.text = std::move(text);
    tokens_.push_back(std::move(t));
    return tokens_.back();
  }

  void bad(SourcePos pos, std::string message) { push(TokenKind::bad, pos, std::move(message)); }

  void skip_rest_of_line() {
    while (i_ < src_.size() && src_[i_] != '\n') advance();
  }

  void step() {
    const char c = at();
    const SourcePos pos = here();
    if (c == ' ' || c == '\t' || c == '\r') {
      advance();
    } else if (c == ';') {
      skip_rest_of_line();
    } else if (c == '\n') {
      push(TokenKind::newline, pos);
      advance();
    } else if (c == '"') {
      string_literal();
    } else if (c >= '0' && c <= '9') {
      number();
    } else if (is_ident_start(c)) {
      identifier();
    } else if (c == '.') {
      advance();
      std::string name;
      while (is_ident_char(at())) {
        name += at();
        advance();
      }
      if (name.empty()) {
        bad(pos, "a directive name must follow the dot");
      } else {
        push(TokenKind::directive, pos, name);
      }
    } else if ((c == '=' || c == '!') && at(1) == '=') {
      advance();
      advance();
      push(TokenKind::punct, pos, std::string{c, '='});
    } else if (std::string_view("{}[](),=|&+-*/%<>:@").find(c) != std::string_view::npos) {
      advance();
      push(TokenKind::punct, pos, std::string(1, c));
    } else {
      const std::optional<Utf8Char> u = next_utf8(src_.substr(i_));
      advance();
      bad(pos, u ? "unexpected character" : "the source is not UTF-8 here");
    }
  }

  void number() {
    const SourcePos pos = here();
    std::string word;
    while (is_ident_char(at())) {
      word += at();
      advance();
    }
    uint64_t v = 0;
    bool ok = true;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
      for (size_t k = 2; k < word.size() && ok; ++k) {
        const int d = hex_digit(word[k]);
        ok = d >= 0;
        v = std::min(number_ceiling, v * 16 + static_cast<uint64_t>(d < 0 ? 0 : d));
      }
    } else {
      for (char d : word) {
        ok = ok && d >= '0' && d <= '9';
        if (ok) v = std::min(number_ceiling, v * 10 + static_cast<uint64_t>(d - '0'));
      }
    }
    if (!ok) return bad(pos, "'" + word + "' is no number");
    push(TokenKind::number, pos, word).number = v;
  }

  void identifier() {
    const SourcePos pos = here();
    std::string name;
    while (is_ident_char(at())) {
      name += at();
      advance();
    }
    if (name != "const" && name != "postfix") {
      push(TokenKind::identifier, pos, name);
      return;
    }
    // The bytes of const(..) and postfix(..) are hex pairs, which are no ordinary tokens.
    const size_t save_i = i_;
    const int save_column = column_;
    while (at() == ' ' || at() == '\t') advance();
    if (at() != '(') {
      i_ = save_i;
      column_ = save_column;
      push(TokenKind::identifier, pos, name);
      return;
    }
    advance();
    std::vector<uint8_t> bytes;
    for (;;) {
      while (at() == ' ' || at() == '\t') advance();
      if (at() == ')') {
        advance();
        break;
      }
      const SourcePos byte_pos = here();
      const int hi = hex_digit(at());
      const int lo = hex_digit(at(1));
      if (hi < 0 || lo < 0 || is_ident_char(at(2))) {
        skip_to_paren();
        return bad(byte_pos, name + "(..) takes two-digit hex bytes separated by blanks");
      }
      advance();
      advance();
      bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    Token& t = push(TokenKind::raw_bytes, pos, name);
    t.bytes = std::move(bytes);
  }

  void skip_to_paren() {
    while (i_ < src_.size() && at() != '\n' && at() != ')') advance();
    if (at() == ')') advance();
  }

  void string_literal() {
    const SourcePos pos = here();
    advance();
    std::vector<TextPiece> pieces;
    for (;;) {
      const SourcePos cpos = here();
      if (i_ >= src_.size() || at() == '\n') return bad(pos, "the string has no closing quote");
      const char c = at();
      if (c == '"') {
        advance();
        break;
      }
      if (c == '\\') {
        const char e = at(1);
        if (e == '\\' || e == '"') {
          advance();
          advance();
          pieces.push_back({TextPiece::Kind::character, static_cast<char32_t>(e), cpos});
        } else if (e == 'n') {
          advance();
          advance();
          pieces.push_back({TextPiece::Kind::new_line, 0, cpos});
        } else if (e == 'x' && hex_digit(at(2)) >= 0 && hex_digit(at(3)) >= 0) {
          const auto b = static_cast<char32_t>(hex_digit(at(2)) * 16 + hex_digit(at(3)));
          for (int k = 0; k < 4; ++k) advance();
          pieces.push_back({TextPiece::Kind::raw_byte, b, cpos});
        } else {
          skip_string();
          return bad(cpos, "unknown escape (use \\\\, \\\", \\n or \\xHH)");
        }
        continue;
      }
      const std::optional<Utf8Char> u = next_utf8(src_.substr(i_));
      if (!u) {
        skip_string();
        return bad(cpos, "the source is not UTF-8 here");
      }
      if (u->code < 0x20 || u->code == 0x7F) {
        skip_string();
        return bad(cpos, "a control character in a string (write it as \\xHH)");
      }
      advance();
      pieces.push_back({TextPiece::Kind::character, u->code, cpos});
    }
    Token& t = push(TokenKind::string, pos);
    t.pieces = std::move(pieces);
  }

  void skip_string() {
    while (i_ < src_.size() && at() != '\n' && at() != '"') {
      if (at() == '\\' && at(1) != '\n') advance();
      advance();
    }
    if (at() == '"') advance();
  }

  std::string_view src_;
  size_t i_ = 0;
  int line_ = 1;
  int column_ = 1;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> lex(std::string_view source) {
  return Lexer(source).run();
}

}  // namespace velmo::tools::assembly
