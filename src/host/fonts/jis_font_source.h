#pragma once
// The glyphs of the DOS/V font service from two bitmap fonts: two-byte Shift-JIS codes from a
// 16x16 JIS X 0208 font, one-byte codes from an 8x16 JIS X 0201 font.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "host/font_source.h"
#include "host/fonts/cell_font.h"
#include "host/fonts/font_roles.h"

namespace velmo::host::fonts {

// The Debian package whose fonts are the defaults.
inline constexpr const char* default_font_package = "xfonts-shinonome";

// The default font of a role: the first system font directory that holds it, else where the
// package puts it (so that the error names the file to install).
std::filesystem::path default_font(FontRole role);

// The font of a role, in the cell the font service asks for (16x16 or 8x16). Each file is read
// once per process; later calls share it. Throws FontError when the file cannot be read or is
// not encoded as the role needs (JIS X 0208 row/cell for wide, JIS X 0201 for narrow).
std::shared_ptr<const CellFont> load_font(FontRole role, const std::filesystem::path& file);

class JisFontSource final : public FontSource {
 public:
  JisFontSource(std::shared_ptr<const CellFont> wide, std::shared_ptr<const CellFont> narrow)
      : wide_(std::move(wide)), narrow_(std::move(narrow)) {}

  // 16x16 requests take Shift-JIS codes, 8x16 requests one-byte codes; other sizes and codes
  // without a glyph give false (the service then hands out a blank cell).
  bool glyph(uint16_t code, int width, int height, std::span<uint8_t> out) override;

 private:
  std::shared_ptr<const CellFont> wide_;
  std::shared_ptr<const CellFont> narrow_;
};

}  // namespace velmo::host::fonts
