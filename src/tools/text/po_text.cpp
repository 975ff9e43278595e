#include "tools/text/po_text.h"

#include <cstdio>

#include "tools/sjis/sjis.h"

namespace velmo::tools::text {

std::string po_text(const std::vector<TextPiece>& pieces) {
  std::string out;
  for (const TextPiece& p : pieces) {
    switch (p.kind) {
      case TextPiece::Kind::new_line:
        out += '\n';
        break;
      case TextPiece::Kind::raw_byte: {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(p.code & 0xFFu));
        out += escape;
        break;
      }
      case TextPiece::Kind::character:
        if (p.code == U'\\') {
          out += "\\\\";
        } else {
          append_utf8(out, p.code);
        }
        break;
    }
  }
  return out;
}

std::optional<std::string> source_literal(std::string_view text, std::string& error) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      const char e = i + 1 < text.size() ? text[i + 1] : '\0';
      if (e != '\\' && e != 'x' && e != 'n') {
        error = "a backslash starts \\\\ (a backslash) or \\xHH (a raw byte)";
        return std::nullopt;
      }
      out += c;
      out += e;
      ++i;
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::optional<std::vector<TextPiece>> text_pieces(std::string_view text, std::string& error) {
  const std::optional<std::string> literal = source_literal(text, error);
  if (!literal) return std::nullopt;
  std::vector<assembly::Token> tokens = assembly::lex(*literal);
  if (tokens.empty() || tokens[0].kind != assembly::TokenKind::string) {
    error = tokens.empty() ? "not a text" : tokens[0].text;
    return std::nullopt;
  }
  return std::move(tokens[0].pieces);
}

}  // namespace velmo::tools::text
