#pragma once
// The tokens of the script language. The whole source is cut into tokens before parsing, so the
// parser can look ahead and a second pass can read the same tokens again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::tools::assembly {

struct SourcePos {
  int line = 1;
  int column = 1;
};

// One element of a string literal, escapes already resolved.
struct TextPiece {
  enum class Kind : uint8_t { character, raw_byte, new_line };
  Kind kind = Kind::character;
  char32_t code = 0;  // the character, or the byte of `\xHH`
  SourcePos pos;
};

enum class TokenKind : uint8_t {
  end_of_file,
  newline,
  identifier,
  number,
  string,
  directive,  // `.name`; text holds the name without the dot
  punct,      // text holds the operator or bracket
  raw_bytes,  // `const(..)` or `postfix(..)`; text holds which
  bad,        // text holds the message
};

struct Token {
  TokenKind kind = TokenKind::end_of_file;
  SourcePos pos;
  std::string text;
  uint64_t number = 0;  // saturates far above every range the language allows
  std::vector<TextPiece> pieces;
  std::vector<uint8_t> bytes;
};

// Always ends with an end_of_file token.
std::vector<Token> lex(std::string_view source);

}  // namespace velmo::tools::assembly
