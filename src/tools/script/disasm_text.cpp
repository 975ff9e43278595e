#include "tools/script/disasm_text.h"

#include "tools/script/disasm_writer.h"
#include "tools/script/sjis.h"

namespace velmo::tools::disasm {

namespace {

constexpr uint16_t new_line_code = 0x8193;

bool is_katakana(uint8_t b) {
  return b >= 0xA1 && b <= 0xDF;
}

// A one-byte character inside a literal.
void append_one_byte(std::string& s, uint8_t b) {
  if (b == '"' || b == '\\') {
    s += '\\';
    s += static_cast<char>(b);
  } else if (b >= 0x20 && b <= 0x7E) {
    s += static_cast<char>(b);
  } else if (is_katakana(b)) {
    append_utf8(s, static_cast<char32_t>(0xFF61 + (b - 0xA1)));
  } else {
    s += "\\x" + hex_digits(b);
  }
}

// A two-byte character at a statement position that the assembler writes in exactly the
// bytes found here: its character and its length.
struct Shown {
  uint16_t code;
  char32_t character;
  size_t length;
};

std::optional<Shown> shown_character(const Cursor& c, const Dictionary& d, CharacterCache& cc) {
  const int b = c.peek();
  std::vector<uint8_t> form;
  uint16_t code = 0;
  if (b >= 0x60 && b <= 0x7F) {
    const int trail = c.peek(1);
    if (trail < 0) return std::nullopt;
    code = static_cast<uint16_t>(((b + 0x20) << 8) | trail);
    form = {static_cast<uint8_t>(b), static_cast<uint8_t>(trail)};
  } else if (b >= 0x80) {
    code = d.codes[static_cast<size_t>(b - 0x80)];
    form = {static_cast<uint8_t>(b)};
  } else {
    return std::nullopt;
  }
  const std::optional<char32_t> ch = cc.two_byte(code);
  if (!ch || d.default_form(code) != form) return std::nullopt;
  return Shown{code, *ch, form.size()};
}

}  // namespace

std::optional<char32_t> CharacterCache::two_byte(uint16_t code) {
  if (!is_lead_byte(static_cast<uint8_t>(code >> 8))) return std::nullopt;
  const auto found = known.find(code);
  if (found != known.end()) return found->second;
  std::optional<char32_t> ch = from_sjis(code);
  if (ch && to_sjis(*ch) != code) ch.reset();
  known.emplace(code, ch);
  return ch;
}

std::optional<std::vector<uint8_t>> Dictionary::default_form(uint16_t code) const {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == code) return std::vector<uint8_t>{static_cast<uint8_t>(0x80 + i)};
  }
  const auto lead = static_cast<uint8_t>(code >> 8);
  if (lead >= 0x81 && lead <= 0x9F) {
    return std::vector<uint8_t>{static_cast<uint8_t>(lead - 0x20), static_cast<uint8_t>(code)};
  }
  return std::nullopt;
}

Dictionary read_dictionary(std::span<const uint8_t> header) {
  Dictionary d;
  for (size_t i = 0; i < d.codes.size(); ++i) {
    d.codes[i] = static_cast<uint16_t>((header[2 + 2 * i] << 8) | header[3 + 2 * i]);
  }
  return d;
}

bool starts_text(int b) {
  return b == 0x06 || b >= 0x60;
}

std::optional<TextItem> read_text_item(Cursor& c, const Dictionary& d, CharacterCache& cc) {
  const int b = c.peek();
  if (b == 0x06) {
    c.take();
    std::string s = "\"";
    for (;;) {
      const int x = c.take();
      if (x < 0) return std::nullopt;
      if (x == 0x06) break;
      append_one_byte(s, static_cast<uint8_t>(x));
    }
    return TextItem{s + "\"", true};
  }
  if (b < 0x60) return std::nullopt;
  std::optional<Shown> ch = shown_character(c, d, cc);
  if (!ch) {
    // One character in a form of its own.
    const size_t length = b < 0x80 ? 2 : 1;
    std::string s = ".byte ";
    for (size_t i = 0; i < length; ++i) {
      const int x = c.take();
      if (x < 0) return std::nullopt;
      if (i > 0) s += ", ";
      s += hex_byte(static_cast<uint8_t>(x));
    }
    return TextItem{s, false};
  }
  std::string s = "\"";
  for (; ch; ch = shown_character(c, d, cc)) {
    if (ch->code == new_line_code) {
      s += "\\n";
    } else {
      append_utf8(s, ch->character);
    }
    c.pos += ch->length;
  }
  return TextItem{s + "\"", true};
}

std::string text_argument_literal(std::span<const uint8_t> bytes, CharacterCache& cc) {
  std::string s = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (is_lead_byte(b) && i + 1 < bytes.size()) {
      const auto code = static_cast<uint16_t>((b << 8) | bytes[i + 1]);
      if (const std::optional<char32_t> ch = cc.two_byte(code)) {
        append_utf8(s, *ch);
        ++i;
        continue;
      }
    }
    append_one_byte(s, b);
  }
  return s + "\"";
}

}  // namespace velmo::tools::disasm
