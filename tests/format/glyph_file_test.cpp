// The glyph file: fonts come back from their bytes as they were written, codes are found in
// their ranges only, and bytes that are damaged or cut anywhere are refused with the reason.
#include "format/glyph_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::format::glyph_file {
namespace {

// A pattern that differs for every glyph and every byte, so a pattern out of place shows.
std::vector<uint8_t> made_patterns(size_t glyphs, size_t cell_bytes, uint8_t seed) {
  std::vector<uint8_t> out(glyphs * cell_bytes);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + seed);
  return out;
}

GlyphFile two_fonts() {
  Font wide{16, 16, "JISX0208.1983-0", {{0x2121, 3}, {0x2130, 1}, {0x7E7E, 1}}, {}};
  wide.patterns = made_patterns(5, wide.cell_bytes(), 1);
  Font narrow{8, 16, "JISX0201.1976-0", {{0x20, 2}, {0xA1, 2}}, {}};
  narrow.patterns = made_patterns(4, narrow.cell_bytes(), 2);
  return {{wide, narrow}};
}

TEST(GlyphFile, ComesBackFromItsBytesAndFindsEachCodeInItsRange) {
  const GlyphFile file = two_fonts();
  const std::vector<uint8_t> bytes = write(file);
  const GlyphFile back = read(bytes);
  ASSERT_EQ(back.fonts.size(), 2u);
  EXPECT_EQ(back.fonts[0], file.fonts[0]);
  EXPECT_EQ(back.fonts[1], file.fonts[1]);
  ASSERT_NE(back.font(8, 16), nullptr);
  EXPECT_EQ(back.font(8, 16)->charset, "JISX0201.1976-0");
  EXPECT_EQ(back.font(24, 24), nullptr);

  const Font& wide = *back.font(16, 16);
  EXPECT_EQ(wide.glyph_count(), 5u);
  struct Case {
    uint32_t code;
    int index;  // of the glyph in the file's order; -1 when absent
  };
  for (const Case& c : {Case{0x2121, 0}, Case{0x2123, 2}, Case{0x2130, 3}, Case{0x7E7E, 4},
                        Case{0x2120, -1}, Case{0x2124, -1}, Case{0x212F, -1}, Case{0x2131, -1},
                        Case{0x7E7F, -1}, Case{0, -1}, Case{0xFFFFFFFF, -1}}) {
    SCOPED_TRACE(c.code);
    const auto found = wide.find(c.code);
    ASSERT_EQ(found.has_value(), c.index >= 0);
    if (found) {
      const auto at = wide.patterns.begin() + c.index * 32;
      EXPECT_EQ(std::vector<uint8_t>(found->begin(), found->end()),
                std::vector<uint8_t>(at, at + 32));
    }
  }
}

TEST(GlyphFile, BytesAreLaidOutAsDocumented) {
  Font f{8, 2, "AB", {{0x0102, 2}}, {0x11, 0x12, 0x21, 0x22}};
  const std::vector<uint8_t> expected = {
      'V',  'G',  'L',  'Y',  1,   0, 1, 0,  // magic, version 1, one font
      8,    2,    2,    'A',  'B',           // cell 8x2, charset "AB"
      1,    0,    0,    0,                   // one range
      0x02, 0x01, 0,    0,    2,   0, 0, 0,  // codes 0102h and 0103h
      0x11, 0x12, 0x21, 0x22,                // their patterns
  };
  EXPECT_EQ(write({{f}}), expected);
}

TEST(GlyphFile, RangesOfRisingCodesAreTheirRuns) {
  const std::vector<uint32_t> codes = {1, 2, 3, 5, 0x2121, 0x2122, 0x2221};
  EXPECT_EQ(ranges_of(codes), (std::vector<Range>{{1, 3}, {5, 1}, {0x2121, 2}, {0x2221, 1}}));
  EXPECT_TRUE(ranges_of({}).empty());
}

void expect_refused(const std::vector<uint8_t>& bytes, const std::string& reason) {
  try {
    read(bytes);
    ADD_FAILURE() << "read bytes that should be refused for: " << reason;
  } catch (const GlyphFileError& e) {
    EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
  }
}

TEST(GlyphFile, DamagedBytesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = write(two_fonts());
  // Cut anywhere, the file is refused, never read past its end.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(read(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))),
                 GlyphFileError);
  }
  // Offsets into the first font: cell at 8, charset length at 10, range count at 26, the
  // ranges from 30 (first code, then count), the patterns from 54; the second font at 214.
  struct Case {
    size_t at;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  for (const Case& c : {
           Case{0, {'P', 'N', 'G'}, "is no glyph file"},
           Case{4, {2}, "version 2"},
           Case{8, {12}, "has a 12x16 cell"},
           Case{9, {0}, "has a 16x0 cell"},
           Case{214, {16}, "font 1 has the cell of an earlier font"},
           Case{26, {0xFF, 0xFF, 0xFF, 0x0F}, "cut short in a font's ranges"},
           Case{34, {0}, "range 0 is empty"},
           Case{38, {0x22, 0x21}, "range 1 is empty, out of order"},  // 2122h overlaps 2121h+3
           Case{38, {0x24, 0x21}, "touches the one before it"},       // 2124h follows 2121h+3
           Case{50, {0, 0, 0, 0x10}, "cut short in the patterns"},
       }) {
    SCOPED_TRACE(c.reason);
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<long>(c.at));
    expect_refused(bad, c.reason);
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  expect_refused(longer, "1 bytes after its last font");
}

TEST(GlyphFile, TheWriterRefusesWhatTheReaderWould) {
  GlyphFile patterns_short = two_fonts();
  patterns_short.fonts[1].patterns.pop_back();
  GlyphFile same_cell = two_fonts();
  same_cell.fonts[1].width = 16;
  same_cell.fonts[1].patterns.resize(4 * 32);
  GlyphFile unsorted = two_fonts();
  std::swap(unsorted.fonts[0].ranges[0], unsorted.fonts[0].ranges[1]);
  for (const GlyphFile& f : {patterns_short, same_cell, unsorted}) {
    EXPECT_THROW(write(f), GlyphFileError);
  }
}

}  // namespace
}  // namespace velmo::format::glyph_file
