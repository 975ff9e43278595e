#include "host/fonts/glyph_font_source.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/host_files.h"
#include "host/fonts/cell_font.h"
#include "host/fonts/font_roles.h"

namespace velmo::host::fonts {

namespace fg = format::glyph_file;

namespace {

const fg::Font& role_font(const fg::GlyphFile& file, FontRole role) {
  const fg::Font* font = file.font(cell_width(role), font_cell_height);
  if (font == nullptr) {
    throw FontError("holds no " + std::to_string(cell_width(role)) + "x" +
                    std::to_string(font_cell_height) + " font");
  }
  check_charset(role, font->charset);
  return *font;
}

}  // namespace

GlyphFontSource::GlyphFontSource(fg::GlyphFile file) : file_(std::move(file)) {
  // The pointers stay good: file_ is never changed after this.
  wide_ = &role_font(file_, FontRole::wide);
  narrow_ = &role_font(file_, FontRole::narrow);
}

bool GlyphFontSource::glyph(uint16_t code, int width, int height, std::span<uint8_t> out) {
  const std::optional<FontRequest> request = font_request(code, width, height);
  if (!request) return false;
  const fg::Font& font = request->role == FontRole::wide ? *wide_ : *narrow_;
  const std::optional<std::span<const uint8_t>> cell = font.find(request->code);
  if (!cell || cell->size() != out.size()) return false;
  std::copy(cell->begin(), cell->end(), out.begin());
  return true;
}

fg::GlyphFile read_glyph_file(const std::filesystem::path& file) {
  const FileBytes bytes = read_regular_file(file, fg::max_file_size);
  if (!bytes.ok()) {
    throw FontError(bytes.problem.starts_with("is larger")
                        ? bytes.problem + ", more than a glyph file the font service can use"
                        : bytes.problem);
  }
  try {
    return fg::read(bytes.bytes);
  } catch (const fg::GlyphFileError& e) {
    throw FontError(e.what());
  }
}

}  // namespace velmo::host::fonts
