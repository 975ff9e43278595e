#include "tools/sjis/sjis.h"

#include <algorithm>
#include <array>

#include "tools/sjis/sjis_table.h"

namespace velmo::tools {

namespace {

// The character of the code at the start of `bytes` and the code's length; nullopt for a code
// the table has no character for, or a lead byte at the end.
std::optional<Utf8Char> next_sjis(std::span<const uint8_t> bytes) {
  const uint8_t b = bytes[0];
  if (!is_lead_byte(b)) {
    const char16_t c = sjis_table::one_byte[b];
    if (c == sjis_table::none) return std::nullopt;
    return Utf8Char{c, 1};
  }
  if (bytes.size() < 2) return std::nullopt;
  const char16_t c = sjis_table::two_byte[sjis_table::lead_index(b) * 256 + bytes[1]];
  if (c == sjis_table::none) return std::nullopt;
  return Utf8Char{c, 2};
}

}  // namespace

std::optional<Utf8Char> next_utf8(std::string_view t) {
  if (t.empty()) return std::nullopt;
  const auto b0 = static_cast<uint8_t>(t[0]);
  if (b0 < 0x80) return Utf8Char{b0, 1};
  size_t n = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (t.size() < n) return std::nullopt;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<uint8_t>(t[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr std::array<char32_t, 5> min_of{0, 0, 0x80, 0x800, 0x10000};
  if (c < min_of[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Utf8Char{c, n};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::optional<uint16_t> to_sjis(char32_t code) {
  const std::span<const sjis_table::FromUnicode> table = sjis_table::from_unicode();
  if (code >= sjis_table::none) return std::nullopt;
  const auto it =
      std::lower_bound(table.begin(), table.end(), code,
                       [](const sjis_table::FromUnicode& e, char32_t c) { return e.code < c; });
  if (it == table.end() || it->code != code) return std::nullopt;
  return it->sjis;
}

std::optional<char32_t> from_sjis(uint16_t code) {
  const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  const std::span<const uint8_t> in =
      code >= 0x100 ? std::span<const uint8_t>(bytes) : std::span<const uint8_t>(bytes).subspan(1);
  const std::optional<Utf8Char> c = next_sjis(in);
  if (!c || c->length != in.size()) return std::nullopt;
  return c->code;
}

std::optional<std::vector<uint8_t>> utf8_to_sjis(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::optional<Utf8Char> c = next_utf8(text);
    if (!c) return std::nullopt;
    text.remove_prefix(c->length);
    if (c->code >= sjis_table::ignored_first && c->code <= sjis_table::ignored_last) continue;
    const std::optional<uint16_t> code = to_sjis(c->code);
    if (!code) return std::nullopt;
    if (*code >= 0x100) out.push_back(static_cast<uint8_t>(*code >> 8));
    out.push_back(static_cast<uint8_t>(*code));
  }
  return out;
}

std::optional<std::string> sjis_to_utf8(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  std::span<const uint8_t> rest(bytes);
  while (!rest.empty()) {
    const std::optional<Utf8Char> c = next_sjis(rest);
    if (!c) return std::nullopt;
    append_utf8(out, c->code);
    rest = rest.subspan(c->length);
  }
  return out;
}

}  // namespace velmo::tools
