#pragma once
// The two fonts of the DOS/V font service and what each must be: two-byte Shift-JIS codes are
// served from a 16x16 font in JIS X 0208 (row/cell codes), one-byte codes from an 8x16 font in
// JIS X 0201. Every font source (read from BDF/PCF fonts or from a glyph file) answers a
// request through the same mapping, so that they cannot disagree.

#include <cstdint>
#include <optional>
#include <string>

namespace velmo::host::fonts {

enum class FontRole { wide, narrow };

inline constexpr int font_cell_height = 16;

// 16 for wide, 8 for narrow.
int cell_width(FontRole role);
// "JIS X 0208" or "JIS X 0201", for messages.
const char* charset_name(FontRole role);
// Throws FontError ("is encoded in ..., not JIS X 0208") unless the font's charset (registry and
// encoding) is the one the role needs.
void check_charset(FontRole role, const std::string& charset);

// A request of the font service as a code of one role's font: 16x16 requests take Shift-JIS
// codes (turned into JIS X 0208 codes), 8x16 requests one-byte codes; nullopt for other sizes
// and for codes no font of the role can hold.
struct FontRequest {
  FontRole role;
  uint32_t code;
};
std::optional<FontRequest> font_request(uint16_t code, int width, int height);

}  // namespace velmo::host::fonts
