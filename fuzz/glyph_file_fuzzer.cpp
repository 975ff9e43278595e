// Reads arbitrary bytes as a glyph file, as `velmo run --glyphs` does with a file from anywhere
// (the browser's page takes one from the user's disk). Whatever the bytes are, the reader must
// refuse them with a GlyphFileError or read them; what it reads must write back to the same
// bytes, and serving every code from it must stay inside its patterns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "format/glyph_file.h"
#include "host/fonts/cell_font.h"
#include "host/fonts/glyph_font_source.h"

namespace fg = velmo::format::glyph_file;

// libFuzzer calls it by this name.
extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming)
    const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  fg::GlyphFile file;
  try {
    file = fg::read(bytes);
  } catch (const fg::GlyphFileError&) {
    return 0;
  }
  if (fg::write(file) != std::vector<uint8_t>(bytes.begin(), bytes.end())) std::abort();
  try {
    velmo::host::fonts::GlyphFontSource source(file);
    std::vector<uint8_t> wide(32);
    std::vector<uint8_t> narrow(16);
    for (uint32_t code = 0; code <= 0xFFFF; code += 37) {
      source.glyph(static_cast<uint16_t>(code), 16, 16, wide);
      source.glyph(static_cast<uint16_t>(code & 0xFF), 8, 16, narrow);
    }
  } catch (const velmo::host::fonts::FontError&) {
  }
  return 0;
}
