#include "host/fonts/font_roles.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "host/fonts/cell_font.h"
#include "host/fonts/shift_jis.h"

namespace velmo::host::fonts {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

int cell_width(FontRole role) {
  return role == FontRole::wide ? 16 : 8;
}

const char* charset_name(FontRole role) {
  return role == FontRole::wide ? "JIS X 0208" : "JIS X 0201";
}

void check_charset(FontRole role, const std::string& charset) {
  // The registry names the character set; editions (".1983") and encodings ("-0") may vary.
  const char* registry = role == FontRole::wide ? "jisx0208" : "jisx0201";
  if (!starts_with_nocase(charset, registry)) {
    throw FontError("is encoded in " + charset + ", not " + charset_name(role));
  }
}

std::optional<FontRequest> font_request(uint16_t code, int width, int height) {
  if (height != font_cell_height) return std::nullopt;
  if (width == 16) {
    const std::optional<uint16_t> jis = shift_jis_to_jis(code);
    if (!jis) return std::nullopt;
    return FontRequest{FontRole::wide, *jis};
  }
  if (width == 8 && code <= 0xFF) return FontRequest{FontRole::narrow, code};
  return std::nullopt;
}

}  // namespace velmo::host::fonts
