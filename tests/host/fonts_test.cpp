// Bitmap fonts as the font service hands them out: small BDF fonts written here, whose bitmaps
// are known, check where a glyph lands in its cell; the default fonts, when installed, check
// that real PCF files are read the same way.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "format/glyph_file.h"
#include "host/fonts/cell_font.h"
#include "host/fonts/font_cache.h"
#include "host/fonts/glyph_bake.h"
#include "host/fonts/glyph_font_source.h"
#include "host/fonts/jis_font_source.h"
#include "host/headless/headless_host.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace velmo::host::fonts {
namespace {

using Rows = std::vector<std::string>;  // bitmap rows in hex, as BDF writes them

struct BdfGlyph {
  unsigned code;
  int width, height, x, y;  // BBX: size and offset of the bitmap from the origin
  Rows rows;
};

// A BDF font with the given cell (FONTBOUNDINGBOX), ascent, descent and charset.
std::string bdf(int width, int ascent, int descent, const std::string& registry,
                const std::vector<BdfGlyph>& glyphs) {
  std::ostringstream s;
  s << "STARTFONT 2.1\nFONT -fixture-test-medium-r-normal--" << ascent + descent << "-160-75-75-c-"
    << width * 10 << "-" << registry << "-0\n"
    << "SIZE " << ascent + descent << " 75 75\nFONTBOUNDINGBOX " << width << ' ' << ascent + descent
    << " 0 " << -descent << "\nSTARTPROPERTIES 4\nFONT_ASCENT " << ascent << "\nFONT_DESCENT "
    << descent << "\nCHARSET_REGISTRY \"" << registry
    << "\"\nCHARSET_ENCODING \"0\"\nENDPROPERTIES\nCHARS " << glyphs.size() << '\n';
  for (const BdfGlyph& g : glyphs) {
    s << "STARTCHAR c" << g.code << "\nENCODING " << g.code << "\nSWIDTH 500 0\nDWIDTH " << width
      << " 0\nBBX " << g.width << ' ' << g.height << ' ' << g.x << ' ' << g.y << "\nBITMAP\n";
    for (const std::string& r : g.rows) s << r << '\n';
    s << "ENDCHAR\n";
  }
  s << "ENDFONT\n";
  return s.str();
}

// Rows 0..15 of a full 8x16 glyph, each different, so that a row out of place shows.
Rows distinct_rows() {
  Rows rows;
  for (int i = 0; i < 16; ++i) {
    static const char* const hex = "0123456789ABCDEF";
    rows.push_back({hex[i], hex[15 - i]});
  }
  return rows;
}

// An 8x16 JIS X 0201 font, baseline 14 rows down; no glyph for 'C'.
const std::vector<BdfGlyph> narrow_glyphs = {
    {0x41, 3, 2, 1, -1, {"A0", "E0"}},        // small glyph: 101 over 111, one dot right
    {0x42, 8, 16, 0, -2, distinct_rows()},    // fills the cell
    {0x44, 8, 3, 0, 13, {"81", "42", "FF"}},  // pokes two rows above the cell
    {0x45, 4, 1, 6, 0, {"F0"}},               // pokes two dots past the right edge
    {0xB1, 8, 1, 0, -2, {"3C"}},              // half-width kana, on the lowest row
};

// A 16x16 JIS X 0208 font with JIS codes 2121h and 7E7Eh only.
const std::vector<BdfGlyph> wide_glyphs = {
    {0x2121,
     16,
     16,
     0,
     -2,
     {"C003", "0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000",
      "0000", "0000", "0000", "0000", "8001"}},
    {0x7E7E, 2, 1, 14, 0, {"C0"}},
};

std::vector<uint8_t> cell_with(int row_bytes, std::initializer_list<std::pair<int, uint8_t>> set) {
  std::vector<uint8_t> cell(static_cast<size_t>(row_bytes) * 16, 0);
  for (const auto& [at, byte] : set) cell[static_cast<size_t>(at)] = byte;
  return cell;
}

void write_gzip(const std::filesystem::path& file, const std::string& text) {
  gzFile out = gzopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())),
            static_cast<int>(text.size()));
  gzclose(out);
}

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string narrow = bdf(8, 14, 2, "JISX0201.1976", narrow_glyphs);
    dir.write("narrow.bdf", narrow);
    write_gzip(dir / "narrow.bdf.gz", narrow);
    dir.write("wide.bdf", bdf(16, 14, 2, "JISX0208.1983", wide_glyphs));
  }
  test::TempDir dir;
};

TEST_F(Fonts, GlyphsSitInTheirCellsByTheAscent) {
  std::vector<uint8_t> full(16);
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i << 4 | (15 - i));
  struct Case {
    unsigned code;
    std::vector<uint8_t> cell;
  };
  const std::vector<Case> cases = {
      // Bitmap rows 1 above and 1 below the baseline: rows 13 and 14.
      Case{0x41, cell_with(1, {{13, 0x50}, {14, 0x70}})},
      Case{0x42, full},
      Case{0x44, cell_with(1, {{0, 0xFF}})},   // the two rows above the cell are cut off
      Case{0x45, cell_with(1, {{13, 0x03}})},  // and so are the dots past its right edge
      Case{0xB1, cell_with(1, {{15, 0x3C}})},
  };
  for (const char* file : {"narrow.bdf", "narrow.bdf.gz"}) {
    SCOPED_TRACE(file);
    const CellFont font = read_cell_font(dir / file, 8, 16);
    EXPECT_EQ(font.charset, "JISX0201.1976-0");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      const std::optional<std::span<const uint8_t>> cell = font.find(c.code);
      ASSERT_TRUE(cell);
      EXPECT_EQ(std::vector<uint8_t>(cell->begin(), cell->end()), c.cell);
    }
    EXPECT_FALSE(font.find(0x43));
  }
}

// Bitmap bytes land shifted across cell bytes, cut at both edges, with the bits past the
// bitmap's width left out.
TEST_F(Fonts, BitmapBytesAreShiftedIntoTheCellAndCutAtItsEdges) {
  const struct {
    int cell_width;
    BdfGlyph glyph;
    std::vector<uint8_t> cell;
  } cases[] = {
      {8, {0x41, 4, 1, -2, 0, {"F0"}}, cell_with(1, {{13, 0xC0}})},  // two dots left of the cell
      {8, {0x41, 8, 1, -9, 0, {"FF"}}, cell_with(1, {})},            // wholly left of it
      {8, {0x41, 3, 1, 2, 0, {"FF"}}, cell_with(1, {{13, 0x38}})},   // padding bits left out
      {16, {0x2121, 6, 1, 5, 0, {"FC"}}, cell_with(2, {{26, 0x07}, {27, 0xE0}})},     // across
      {16, {0x2121, 12, 1, 7, 0, {"FFF0"}}, cell_with(2, {{26, 0x01}, {27, 0xFF}})},  // and out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cell_width << " wide, at " << c.glyph.x);
    dir.write("one.bdf", bdf(c.cell_width, 14, 2, "JISX0201.1976", {c.glyph}));
    const CellFont font = read_cell_font(dir / "one.bdf", c.cell_width, 16);
    const std::optional<std::span<const uint8_t>> cell = font.find(c.glyph.code);
    ASSERT_TRUE(cell);
    EXPECT_EQ(std::vector<uint8_t>(cell->begin(), cell->end()), c.cell);
  }
}

// The one entry that the cache directory holds.
std::filesystem::path only_entry(const std::filesystem::path& cache) {
  std::vector<std::filesystem::path> entries;
  for (const auto& e : std::filesystem::directory_iterator(cache)) entries.push_back(e.path());
  EXPECT_EQ(entries.size(), 1u);
  return entries.empty() ? std::filesystem::path() : entries.front();
}

std::vector<uint8_t> bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST_F(Fonts, AKeptFontComesBackFromTheCacheWholeAndOnlyForItsCell) {
  const std::filesystem::path cache = dir / "cache";
  const CellFont read = read_cell_font(dir / "narrow.bdf", 8, 16);
  EXPECT_FALSE(cached_cell_font(cache, dir / "narrow.bdf", 8, 16));
  keep_cell_font(cache, dir / "narrow.bdf", read);
  const std::optional<CellFont> cached = cached_cell_font(cache, dir / "narrow.bdf", 8, 16);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->charset, read.charset);
  EXPECT_TRUE(std::ranges::equal(cached->codes, read.codes));
  EXPECT_TRUE(std::ranges::equal(cached->patterns, read.patterns));
  EXPECT_FALSE(cached_cell_font(cache, dir / "narrow.bdf", 16, 16));
  EXPECT_FALSE(cached_cell_font(cache, dir / "narrow.bdf.gz", 8, 16));
}

// A stale or damaged entry is never served; keeping the font again makes it good.
TEST_F(Fonts, AStaleOrDamagedCacheEntryIsNotTrustedAndIsMadeAgain) {
  using Change =
      std::function<void(const std::filesystem::path& font, const std::filesystem::path& entry)>;
  const auto damage = [](const std::function<void(std::vector<uint8_t>&)>& f) -> Change {
    return [f](const std::filesystem::path&, const std::filesystem::path& entry) {
      std::vector<uint8_t> b = bytes_of(entry);
      f(b);
      put_bytes(entry, b);
    };
  };
  const struct {
    const char* what;
    Change change;
  } cases[] = {
      {"the font written again, as it was",
       [](const std::filesystem::path& font, const std::filesystem::path&) {
         const std::vector<uint8_t> b = bytes_of(font);
         std::filesystem::remove(font);
         put_bytes(font, b);
         std::filesystem::last_write_time(
             font, std::filesystem::last_write_time(font) + std::chrono::seconds(5));
       }},
      {"the font replaced by another",
       [](const std::filesystem::path& font, const std::filesystem::path&) {
         // Same size, same inode; the clock's grain could leave the time alone, so it moves.
         const auto then = std::filesystem::last_write_time(font);
         std::filesystem::copy_file(font.parent_path() / "other.bdf", font,
                                    std::filesystem::copy_options::overwrite_existing);
         std::filesystem::last_write_time(font, then + std::chrono::seconds(1));
       }},
      {"a byte of a pattern changed",
       damage([](std::vector<uint8_t>& b) { b[b.size() - 20] ^= 1; })},
      {"the checksum changed", damage([](std::vector<uint8_t>& b) { b.back() ^= 0x80; })},
      {"cut short", damage([](std::vector<uint8_t>& b) { b.resize(b.size() / 2); })},
      {"emptied", damage([](std::vector<uint8_t>& b) { b.clear(); })},
  };
  std::vector<BdfGlyph> other = narrow_glyphs;
  other[0].rows = {"E0", "A0"};
  dir.write("other.bdf", bdf(8, 14, 2, "JISX0201.1976", other));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path cache = dir / "cache";
    std::filesystem::remove_all(cache);
    dir.write("font.bdf", bdf(8, 14, 2, "JISX0201.1976", narrow_glyphs));
    keep_cell_font(cache, dir / "font.bdf", read_cell_font(dir / "font.bdf", 8, 16));
    ASSERT_TRUE(cached_cell_font(cache, dir / "font.bdf", 8, 16));
    c.change(dir / "font.bdf", only_entry(cache));
    EXPECT_FALSE(cached_cell_font(cache, dir / "font.bdf", 8, 16));
    // Made again from the font as it now stands, the entry serves it.
    const CellFont now = read_cell_font(dir / "font.bdf", 8, 16);
    keep_cell_font(cache, dir / "font.bdf", now);
    const std::optional<CellFont> again = cached_cell_font(cache, dir / "font.bdf", 8, 16);
    ASSERT_TRUE(again);
    EXPECT_TRUE(std::ranges::equal(again->patterns, now.patterns));
    only_entry(cache);  // the entry replaced, not a second one beside it
  }
}

TEST_F(Fonts, SourceLooksUpShiftJisInTheWideFontAndBytesInTheNarrow) {
  JisFontSource source(load_font(FontRole::wide, dir / "wide.bdf"),
                       load_font(FontRole::narrow, dir / "narrow.bdf"));
  struct Case {
    uint16_t code;
    int width;
    bool found;
    std::vector<uint8_t> pattern;
  };
  const std::vector<uint8_t> blank16(32, 0);
  for (const Case& c : {
           // Row 0 is C0h 03h: the first byte is the left half, its top bit the leftmost dot.
           Case{0x8140, 16, true, cell_with(2, {{0, 0xC0}, {1, 0x03}, {30, 0x80}, {31, 0x01}})},
           Case{0xEFFC, 16, true, cell_with(2, {{27, 0x03}})},
           Case{0x8141, 16, false, blank16},  // JIS 2122h: not in the font
           Case{0x0041, 16, false, blank16},  // a one-byte code asked for as two-byte
           Case{0xF040, 16, false, blank16},  // beyond row 94
           Case{0x0041, 8, true, cell_with(1, {{13, 0x50}, {14, 0x70}})},
           Case{0x0043, 8, false, cell_with(1, {})},
           Case{0x2141, 8, false, cell_with(1, {})},  // a two-byte code asked for as one-byte
       }) {
    SCOPED_TRACE(c.code);
    std::vector<uint8_t> out(c.pattern.size(), 0);
    EXPECT_EQ(source.glyph(c.code, c.width, 16, out), c.found);
    if (c.found) {
      EXPECT_EQ(out, c.pattern);
    }
  }
  std::vector<uint8_t> out(72, 0);
  EXPECT_FALSE(source.glyph(0x8140, 24, 24, out));  // no font of that size
}

TEST_F(Fonts, FontsThatCannotServeTheirRoleAreRefusedWithTheReason) {
  dir.write("tall.bdf", bdf(8, 20, 4, "JISX0201.1976", narrow_glyphs));
  dir.write("latin.bdf", bdf(8, 14, 2, "ISO8859", narrow_glyphs));
  dir.write("text.bdf", "not a font\n");
  struct Case {
    FontRole role;
    const char* file;
    const char* reason;
  };
  for (const Case& c : {
           Case{FontRole::narrow, "absent.bdf", "does not exist"},
           Case{FontRole::narrow, ".", "is a directory"},
           Case{FontRole::narrow, "text.bdf", "is no font"},
           Case{FontRole::narrow, "tall.bdf", "24 dots high, too high for the 8x16 cell"},
           Case{FontRole::narrow, "latin.bdf", "ISO8859-0, not JIS X 0201"},
           Case{FontRole::narrow, "wide.bdf", "16 dots wide, too wide for the 8x16 cell"},
           Case{FontRole::wide, "narrow.bdf", "JISX0201.1976-0, not JIS X 0208"},
       }) {
    SCOPED_TRACE(c.file);
    try {
      load_font(c.role, dir / c.file);
      ADD_FAILURE() << "accepted";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(Fonts, ThePcHandsTheSourceToTheFontService) {
  JisFontSource source(load_font(FontRole::wide, dir / "wide.bdf"),
                       load_font(FontRole::narrow, dir / "narrow.bdf"));
  platform::PcConfig config;
  config.fonts = &source;
  std::ostringstream console;
  HeadlessHost host({}, std::nullopt, console);
  platform::Pc pc(config, host);
  platform::Regs r;
  r.ax = 0x1800;
  r.cx = 0x8140;
  r.set_dh(16);
  r.set_dl(16);
  r.es = 0x2000;
  r.si = 0;
  pc.int86(0x10, r);
  EXPECT_EQ(pc.memory.read8(0x2000, 0), 0xC0);
  EXPECT_EQ(pc.memory.read8(0x2000, 1), 0x03);
  EXPECT_EQ(pc.memory.read8(0x2000, 31), 0x01);
}

// ---- Glyph files: the fonts baked, then read back from the file's bytes ------------------

GlyphFontSource baked(const std::shared_ptr<const CellFont>& wide,
                      const std::shared_ptr<const CellFont>& narrow) {
  return GlyphFontSource(
      format::glyph_file::read(format::glyph_file::write(bake_glyphs(*wide, *narrow))));
}

// Every code at both cell sizes: the same answer and the same pattern from both sources.
void expect_same_glyphs(host::FontSource& direct, host::FontSource& from_file) {
  int differ = 0;
  int found = 0;
  for (const int width : {16, 8}) {
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      std::vector<uint8_t> a(static_cast<size_t>(width / 8 * 16), 0xAA);
      std::vector<uint8_t> b = a;
      const bool has_a = direct.glyph(static_cast<uint16_t>(code), width, 16, a);
      const bool has_b = from_file.glyph(static_cast<uint16_t>(code), width, 16, b);
      found += has_a ? 1 : 0;
      if (has_a != has_b || a != b) {
        if (++differ <= 5) ADD_FAILURE() << "code " << std::hex << code << " at width " << width;
      }
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(found, 0);
  std::vector<uint8_t> big(72);
  EXPECT_FALSE(from_file.glyph(0x8140, 24, 24, big));
}

TEST_F(Fonts, AGlyphFileServesWhatItsFontsServe) {
  const auto wide = load_font(FontRole::wide, dir / "wide.bdf");
  const auto narrow = load_font(FontRole::narrow, dir / "narrow.bdf");
  JisFontSource direct(wide, narrow);
  GlyphFontSource from_file = baked(wide, narrow);
  expect_same_glyphs(direct, from_file);
}

TEST_F(Fonts, AGlyphFileWithoutAFontOfEachRoleIsRefused) {
  const auto wide = load_font(FontRole::wide, dir / "wide.bdf");
  const auto narrow = load_font(FontRole::narrow, dir / "narrow.bdf");
  namespace fg = format::glyph_file;
  fg::Font latin = bake_font(*narrow);
  latin.charset = "ISO8859-1";
  struct Case {
    fg::GlyphFile file;
    const char* reason;
  };
  for (const Case& c : {
           Case{{{bake_font(*wide)}}, "holds no 8x16 font"},
           Case{{{bake_font(*narrow)}}, "holds no 16x16 font"},
           Case{{{bake_font(*wide), latin}}, "is encoded in ISO8859-1, not JIS X 0201"},
       }) {
    SCOPED_TRACE(c.reason);
    try {
      const GlyphFontSource source(c.file);
      ADD_FAILURE() << "accepted";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// ---- The default fonts, where they are installed ----------------------------------------

std::string picture(const std::vector<uint8_t>& cell, int row_bytes) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    for (int bit = 7; bit >= 0; --bit) out += (cell[i] >> bit & 1) != 0 ? '#' : '.';
    if ((i + 1) % static_cast<size_t>(row_bytes) == 0) out += '\n';
  }
  return out;
}

TEST(DefaultFonts, GiveTheKnownGlyphs) {
  const std::filesystem::path wide = default_font(FontRole::wide);
  const std::filesystem::path narrow = default_font(FontRole::narrow);
  if (!std::filesystem::exists(wide) || !std::filesystem::exists(narrow)) {
    GTEST_SKIP() << "the default fonts are not installed (" << default_font_package << ")";
  }
  JisFontSource source(load_font(FontRole::wide, wide), load_font(FontRole::narrow, narrow));
  std::vector<uint8_t> zero(32);
  ASSERT_TRUE(source.glyph(0x824F, 16, 16, zero));  // full-width digit zero
  EXPECT_EQ(picture(zero, 2),
            "................\n"
            "......####......\n"
            ".....#....#.....\n"
            "....#......#....\n"
            "....#......#....\n"
            "...#........#...\n"
            "...#........#...\n"
            "...#........#...\n"
            "...#........#...\n"
            "...#........#...\n"
            "...#........#...\n"
            "....#......#....\n"
            "....#......#....\n"
            ".....#....#.....\n"
            "......####......\n"
            "................\n");
  std::vector<uint8_t> a(16);
  ASSERT_TRUE(source.glyph(0x41, 8, 16, a));
  EXPECT_EQ(picture(a, 1),
            "........\n...#....\n...#....\n..#.#...\n..#.#...\n..#.#...\n.#...#..\n.#...#..\n"
            ".#...#..\n.#####..\n#.....#.\n#.....#.\n#.....#.\n#.....#.\n........\n........\n");
  // A kanji and a half-width kana are there; row 9 of JIS X 0208 is empty.
  std::vector<uint8_t> out(32);
  EXPECT_TRUE(source.glyph(0x889F, 16, 16, out));
  EXPECT_NE(out, std::vector<uint8_t>(32, 0));
  EXPECT_FALSE(source.glyph(0x8540, 16, 16, out));
  out.resize(16);
  EXPECT_TRUE(source.glyph(0xB1, 8, 16, out));
  EXPECT_NE(out, std::vector<uint8_t>(16, 0));
}

TEST(DefaultFonts, BakedServeExactlyWhatTheyServeRead) {
  const std::filesystem::path wide = default_font(FontRole::wide);
  const std::filesystem::path narrow = default_font(FontRole::narrow);
  if (!std::filesystem::exists(wide) || !std::filesystem::exists(narrow)) {
    GTEST_SKIP() << "the default fonts are not installed (" << default_font_package << ")";
  }
  const auto wide_font = load_font(FontRole::wide, wide);
  const auto narrow_font = load_font(FontRole::narrow, narrow);
  JisFontSource direct(wide_font, narrow_font);
  GlyphFontSource from_file = baked(wide_font, narrow_font);
  expect_same_glyphs(direct, from_file);
}

}  // namespace
}  // namespace velmo::host::fonts
