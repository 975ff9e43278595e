#include "tools/disasm/disasm_text.h"

#include "format/script_header.h"
#include "format/stream_bytes.h"
#include "tools/disasm/disasm_writer.h"
#include "tools/sjis/sjis.h"

namespace velmo::tools::disasm {

namespace {

bool is_katakana(uint8_t b) {
  return b >= 0xA1 && b <= 0xDF;
}

// A one-byte character inside a literal.
void append_one_byte(std::string& s, uint8_t b) {
  if (b == '"') {
    s += "\\\"";
  } else if (b >= 0x20 && b <= 0x7E && b != '\\' && b != '~') {
    s += static_cast<char>(b);
  } else if (is_katakana(b)) {
    append_utf8(s, static_cast<char32_t>(0xFF61 + (b - 0xA1)));
  } else {
    // Also \ and ~, which the one-byte font draws as a yen sign and an overline: the byte as it
    // is.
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
  if (b >= 0 && format::is_compact_lead(static_cast<uint8_t>(b))) {
    const int trail = c.peek(1);
    if (trail < 0) return std::nullopt;
    code = format::compact_character(static_cast<uint8_t>(b), static_cast<uint8_t>(trail));
    form = {static_cast<uint8_t>(b), static_cast<uint8_t>(trail)};
  } else if (b >= format::first_dictionary_byte) {
    code = d.codes[static_cast<size_t>(b - format::first_dictionary_byte)];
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
    if (codes[i] == code) return std::vector<uint8_t>{format::dictionary_byte(static_cast<int>(i))};
  }
  // As the assembler writes it: 80h is no Shift-JIS lead byte.
  if ((code >> 8) != 0x80 && format::has_compact_form(code)) {
    return std::vector<uint8_t>{format::compact_lead(code), static_cast<uint8_t>(code)};
  }
  return std::nullopt;
}

Dictionary read_dictionary(std::span<const uint8_t> header) {
  Dictionary d;
  for (size_t i = 0; i < d.codes.size(); ++i) {
    d.codes[i] = format::read_dictionary_entry(header, static_cast<int>(i));
  }
  return d;
}

bool starts_text(int b) {
  return b >= 0 && format::starts_text(static_cast<uint8_t>(b));
}

std::optional<TextItem> read_text_item(Cursor& c, const Dictionary& d, CharacterCache& cc) {
  const int b = c.peek();
  if (b == format::text_run) {
    c.take();
    std::string s = "\"";
    for (;;) {
      const int x = c.take();
      if (x < 0) return std::nullopt;
      if (x == format::text_run) break;
      append_one_byte(s, static_cast<uint8_t>(x));
    }
    return TextItem{s + "\"", true};
  }
  if (b < format::first_compact_lead) return std::nullopt;
  std::optional<Shown> ch = shown_character(c, d, cc);
  if (!ch) {
    // One character in a form of its own.
    const size_t length = b < format::first_dictionary_byte ? 2 : 1;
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
    if (ch->code == format::new_line_code) {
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
