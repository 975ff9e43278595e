#pragma once
// The glyphs of the DOS/V font service from a glyph file (format/glyph_file.h), which holds
// both fonts already placed in their cells: no font library is needed, and the patterns are
// those JisFontSource gives from the fonts the file was baked from.

#include <cstdint>
#include <filesystem>
#include <span>

#include "format/glyph_file.h"
#include "host/font_source.h"

namespace velmo::host::fonts {

class GlyphFontSource final : public FontSource {
 public:
  // Throws FontError when the file holds no 16x16 font in JIS X 0208 or no 8x16 font in
  // JIS X 0201.
  explicit GlyphFontSource(format::glyph_file::GlyphFile file);
  // The source points into its own file.
  GlyphFontSource(const GlyphFontSource&) = delete;
  GlyphFontSource& operator=(const GlyphFontSource&) = delete;

  bool glyph(uint16_t code, int width, int height, std::span<uint8_t> out) override;

 private:
  format::glyph_file::GlyphFile file_;
  const format::glyph_file::Font* wide_ = nullptr;
  const format::glyph_file::Font* narrow_ = nullptr;
};

// The bytes of a glyph file as read by format::glyph_file::read; throws FontError when the
// file cannot be read or is no glyph file (the reason, without the file's name).
format::glyph_file::GlyphFile read_glyph_file(const std::filesystem::path& file);

}  // namespace velmo::host::fonts
