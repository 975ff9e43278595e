#include "tools/script/sjis.h"

#include <iconv.h>

#include <array>
#include <mutex>

namespace velmo::tools {

namespace {

// One conversion of a whole buffer through the C library's converter.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as (iconv_t)-1.
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (cd == failed) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || src_left != 0) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

constexpr const char* sjis_name = "CP932";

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
  if (code < 0x80) return static_cast<uint16_t>(code);
  std::string utf8;
  append_utf8(utf8, code);
  const std::optional<std::string> s = convert(sjis_name, "UTF-8", utf8);
  if (!s || s->empty() || s->size() > 2) return std::nullopt;
  if (s->size() == 1) return static_cast<uint8_t>((*s)[0]);
  return static_cast<uint16_t>((static_cast<uint8_t>((*s)[0]) << 8) |
                               static_cast<uint8_t>((*s)[1]));
}

std::optional<char32_t> from_sjis(uint16_t code) {
  std::string in;
  if (code >= 0x100) in.push_back(static_cast<char>(code >> 8));
  in.push_back(static_cast<char>(code));
  const std::optional<std::string> s = convert("UTF-8", sjis_name, in);
  if (!s) return std::nullopt;
  const std::optional<Utf8Char> c = next_utf8(*s);
  if (!c || c->length != s->size()) return std::nullopt;
  return c->code;
}

std::optional<std::vector<uint8_t>> utf8_to_sjis(std::string_view text) {
  const std::optional<std::string> s = convert(sjis_name, "UTF-8", text);
  if (!s) return std::nullopt;
  return std::vector<uint8_t>(s->begin(), s->end());
}

std::optional<std::string> sjis_to_utf8(const std::vector<uint8_t>& bytes) {
  return convert("UTF-8", sjis_name,
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace velmo::tools
