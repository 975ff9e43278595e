#include "host/fonts/cell_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "common/host_files.h"

namespace velmo::host::fonts {

namespace {

struct LibraryDone {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone>;

// The whole file, unpacked if it is gzip-compressed: FreeType unpacks PCF files itself but
// not BDF files. Only a regular file is read, and never more than the cap once unpacked.
std::vector<uint8_t> read_unpacked(const std::filesystem::path& file) {
  std::string problem;
  const int fd = open_regular_file(file, problem);
  if (fd < 0) throw FontError(problem);
  gzFile in = gzdopen(fd, "rb");  // owns the descriptor from here on
  if (in == nullptr) {
    ::close(fd);
    throw FontError("cannot be read");
  }
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(1 << 16);
  int got = 0;
  while (bytes.size() <= max_font_file &&
         (got = gzread(in, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(in);
  if (got < 0) throw FontError("cannot be read, or is damaged gzip data");
  if (bytes.size() > max_font_file) {
    throw FontError("is larger than " + std::to_string(max_font_file) +
                    " bytes unpacked, more than any bitmap font velmo reads");
  }
  return bytes;
}

// The bits of byte `d` of a cell row that lie inside a cell `width` dots wide.
uint8_t inside_cell(int d, int width) {
  const int dots = width - 8 * d;
  if (dots >= 8) return 0xFF;
  return dots <= 0 ? 0 : static_cast<uint8_t>(0xFF << (8 - dots));
}

// Copies the glyph's 1-bit bitmap into the cell, its top row `top` rows below the cell's top:
// a byte of the bitmap at a time, shifted into the one or two cell bytes it covers, and cut
// at the cell's edges.
void place(const FT_Bitmap& bitmap, int left, int top, const CellFont& font,
           std::span<uint8_t> cell) {
  const auto row_bytes = static_cast<size_t>(font.width / 8);
  const int width = static_cast<int>(bitmap.width);
  const int src_bytes = (width + 7) / 8;
  const auto last_byte = static_cast<uint8_t>(width % 8 == 0 ? 0xFF : 0xFF << (8 - width % 8));
  for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
    const int cy = top + y;
    if (cy < 0 || cy >= font.height) continue;
    const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* row = cell.data() + static_cast<size_t>(cy) * row_bytes;
    const auto put = [&](int d, uint8_t bits) {
      bits &= inside_cell(d, font.width);
      if (bits != 0) row[d] |= bits;
    };
    for (int i = 0; i < src_bytes; ++i) {
      const auto v = static_cast<uint8_t>(i == src_bytes - 1 ? src[i] & last_byte : src[i]);
      if (v == 0) continue;
      const int cx = left + 8 * i;  // the column of v's first dot
      if (cx >= 0) {
        const int shift = cx % 8;
        put(cx / 8, static_cast<uint8_t>(v >> shift));
        if (shift != 0) put(cx / 8 + 1, static_cast<uint8_t>(v << (8 - shift)));
      } else if (cx > -8) {
        put(0, static_cast<uint8_t>(v << -cx));
      }
    }
  }
}

}  // namespace

CellFont read_cell_font(const std::filesystem::path& file, int width, int height) {
  FT_Library raw_lib = nullptr;
  if (FT_Init_FreeType(&raw_lib) != 0) throw FontError("FreeType could not start");
  const Library lib(raw_lib);
  // The face reads from the bytes as long as it lives.
  const std::vector<uint8_t> bytes = read_unpacked(file);
  FT_Face raw_face = nullptr;
  const FT_Error opened =
      FT_New_Memory_Face(lib.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &raw_face);
  if (opened != 0) {
    throw FontError("is no font FreeType can read (FreeType error " + std::to_string(opened) + ")");
  }
  const Face face(raw_face);

  const char* encoding = nullptr;
  const char* registry = nullptr;
  if (FT_Get_BDF_Charset_ID(face.get(), &encoding, &registry) != 0 || registry == nullptr ||
      face->num_fixed_sizes < 1 || face->num_charmaps < 1) {
    throw FontError("is no BDF or PCF bitmap font");
  }
  CellFont font;
  font.width = width;
  font.height = height;
  font.charset = std::string(registry) + "-" + (encoding != nullptr ? encoding : "");

  // A bitmap font has one size and one charmap, in the font's own encoding; FreeType selects
  // neither by itself unless the encoding is Unicode.
  if (FT_Select_Size(face.get(), 0) != 0 || FT_Set_Charmap(face.get(), face->charmaps[0]) != 0) {
    throw FontError("has no usable size or character map");
  }
  const FT_Size_Metrics& metrics = face->size->metrics;
  const int ascent = static_cast<int>(metrics.ascender >> 6);
  const int descent = static_cast<int>(-metrics.descender >> 6);
  const std::string cell_name = std::to_string(width) + "x" + std::to_string(height) + " cell";
  if (ascent + descent > height) {
    throw FontError("is " + std::to_string(ascent + descent) + " dots high, too high for the " +
                    cell_name);
  }

  const size_t cell_bytes = font.cell_bytes();
  struct Glyph {
    uint32_t code;
    size_t at;  // of its cell in `cells`
  };
  std::vector<Glyph> glyphs;
  std::vector<uint8_t> cells;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face.get(), &index); index != 0;
       code = FT_Get_Next_Char(face.get(), code, &index)) {
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_DEFAULT) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      continue;
    }
    // The advance, not the bitmap, tells the width a font was drawn for: a glyph of a fitting
    // font may still poke out of its cell by a dot.
    const long advance = slot->metrics.horiAdvance >> 6;
    if (advance > width) {
      throw FontError("has glyphs " + std::to_string(advance) + " dots wide, too wide for the " +
                      cell_name);
    }
    glyphs.push_back({static_cast<uint32_t>(code), cells.size()});
    cells.resize(cells.size() + cell_bytes, 0);
    place(slot->bitmap, slot->bitmap_left, ascent - slot->bitmap_top, font,
          std::span<uint8_t>(cells).last(cell_bytes));
  }
  // The character map gives its codes rising as a rule; where it does not, they are put in
  // order, and of a code given twice the first glyph stands.
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
  std::vector<uint32_t> codes;
  std::vector<uint8_t> patterns;
  codes.reserve(glyphs.size());
  patterns.reserve(glyphs.size() * cell_bytes);
  for (const Glyph& g : glyphs) {
    if (!codes.empty() && codes.back() == g.code) continue;
    codes.push_back(g.code);
    patterns.insert(patterns.end(), cells.begin() + static_cast<ptrdiff_t>(g.at),
                    cells.begin() + static_cast<ptrdiff_t>(g.at + cell_bytes));
  }
  font.own(std::move(codes), std::move(patterns));
  return font;
}

}  // namespace velmo::host::fonts
