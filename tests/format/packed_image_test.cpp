// The packed picture's reader: header fields, the bit reader, the codes of a copy, the
// move-to-front tables, and how strips come out of valid streams and of streams that break the
// format's limits.
#include "format/packed_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/image_bits.h"

namespace velmo::format::packed_image {
namespace {

using test::Bytes;
using test::copy;
using test::group;
using test::image_file;

using Pixels = std::array<int, 4>;

Pixels pixels(const RowRecord& r) {
  Pixels p{};
  for (int j = 0; j < 4; ++j) {
    for (int k = 0; k < 4; ++k) p[j] |= ((r[k] >> (3 - j)) & 1) << k;
  }
  return p;
}

// Every strip of the picture, each as its rows' pixels.
std::vector<std::vector<Pixels>> decode(const Bytes& file) {
  const Header h = read_header(file);
  StripDecoder d(file, h.rows());
  std::vector<std::vector<Pixels>> strips;
  for (int s = 0; s < 2 * h.columns(); ++s) {
    std::vector<Pixels> rows;
    for (const RowRecord& r : d.next_strip()) rows.push_back(pixels(r));
    strips.push_back(rows);
  }
  return strips;
}

std::vector<Pixels> rows_of(Pixels p, size_t n) {
  return std::vector<Pixels>(n, p);
}

TEST(PackedImage, WorkedExampleGivesItsPlanesFromItsStatedBytes) {
  const std::string stream =
      group(1, 1, 1, 1) + copy(0, -1, 2) + group(5, 1, 1, 1) + copy(0, -1, 2);
  const Bytes file = image_file(0, 0, 7, 2, stream);
  ASSERT_EQ(Bytes(file.begin() + header_size, file.end()), (Bytes{0x55, 0x6E, 0x3E, 0xAB, 0x70}));

  StripDecoder d(file, 3);
  const auto left = d.next_strip();
  const std::vector<RowRecord> left_rows(left.begin(), left.end());
  const auto right = d.next_strip();
  ASSERT_EQ(right.size(), 3u);
  for (size_t r = 0; r < 3; ++r) {
    // Plane k's byte of the row: left strip's value, then the right's.
    const RowRecord& a = left_rows[r];
    const RowRecord& b = right[r];
    EXPECT_EQ(a[0] << 4 | b[0], 0xAA) << r;
    EXPECT_EQ(a[1] << 4 | b[1], 0x66) << r;
    EXPECT_EQ(a[2] << 4 | b[2], 0x1E) << r;
    EXPECT_EQ(a[3] << 4 | b[3], 0x01) << r;
  }
  EXPECT_EQ(d.reader().bits_read(header_size), 38u);
  EXPECT_FALSE(d.reader().past_end());
}

TEST(PackedImage, HeaderFields) {
  struct Case {
    Bytes head;
    uint16_t column, y, columns, rows;
  };
  const Case cases[] = {
      {{0x00, 0x0D, 0x00, 0x05, 0x00, 0x63, 0x00, 0x09}, 1, 5, 12, 10},
      {{0x02, 0x7F, 0x01, 0x8F, 0x00, 0x06, 0x01, 0x8F}, 79, 399, 0, 400},
      {{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, 0, 0},
      {{0x00, 0x10, 0x00, 0x00, 0x02, 0x7F}, 2, 0, 80, 1},  // short: the rest reads as 0
      {{}, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const Header h = read_header(c.head);
    EXPECT_EQ(h.byte_column(), c.column);
    EXPECT_EQ(h.y, c.y);
    EXPECT_EQ(h.columns(), c.columns);
    EXPECT_EQ(h.rows(), c.rows);
  }
  Bytes file =
      image_file(0, 0, 0, 0, "", {0x1234, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFEDC});
  EXPECT_EQ(read_header(file).colours[0], 0x1234);
  EXPECT_EQ(read_header(file).colours[15], 0xFEDC);
}

TEST(PackedImage, ColourWordsBecomeTheTopFourBitsOfEachComponent) {
  struct Case {
    uint16_t file, palette;
  };
  const Case cases[] = {
      {0xFFFF, 0x0FFF}, {0xF800, 0x0F00}, {0x07C0, 0x00F0},
      {0x003E, 0x000F}, {0x0843, 0x0000},  // the lowest bit of each component and the unused bit 0
      {0x8A54, 0x0845},                    // green 10001, red 01001, blue 01010
  };
  for (const Case& c : cases) EXPECT_EQ(palette_word(c.file), c.palette) << std::hex << c.file;
}

size_t bit_count(const std::string& code) {
  return static_cast<size_t>(
      std::count_if(code.begin(), code.end(), [](char c) { return c != ' '; }));
}

TEST(BitReader, FieldsSpanBytesAndTheEndReadsAsZeros) {
  const Bytes b{0xFF, 0xA5, 0x3C};
  BitReader r(b, 1);
  EXPECT_EQ(r.field(3), 0b101u);
  EXPECT_EQ(r.field(10), 0b0010100111u);  // across the byte boundary
  EXPECT_EQ(r.field(3), 0b100u);
  EXPECT_FALSE(r.past_end());
  EXPECT_EQ(r.field(3), 0u);  // 0 past the end
  EXPECT_TRUE(r.past_end());
  EXPECT_EQ(r.field(16), 0u);

  const Bytes run{0xFF, 0xFF, 0xFE};
  BitReader ones(run, 0);
  EXPECT_EQ(ones.ones(15), 15u);  // 23 ones, read to their end
  EXPECT_EQ(ones.bits_read(0), 24u);
  const Bytes all{0xFF};
  BitReader to_end(all, 0);  // the end of the stream ends the run
  EXPECT_EQ(to_end.ones(15), 8u);
}

// Runs of ones and fields that start anywhere in the last bytes of a file, where the reader
// takes one byte at a time and the end's 0 bits stop a run, against the bits one by one.
TEST(BitReader, RunsAndFieldsNearTheEnd) {
  for (size_t size = 1; size <= 20; ++size) {
    for (size_t skip = 0; skip <= 8 * size + 2; ++skip) {
      Bytes b(size, 0xFF);
      b[size / 2] = 0xF7;  // one 0 bit mid-file
      const auto bit_at = [&](size_t i) {
        return i / 8 < size ? (b[i / 8] >> (7 - i % 8)) & 1 : 0;
      };
      size_t run = 0;
      while (bit_at(skip + run) != 0) ++run;

      BitReader r(b, 0);
      for (size_t i = skip; i >= 9; i -= 9) r.field(9);
      r.field(static_cast<int>(skip % 9));
      ASSERT_EQ(r.bits_read(0), skip);
      EXPECT_EQ(r.ones(100), std::min<size_t>(run, 100)) << size << " " << skip;
      EXPECT_EQ(r.bits_read(0), skip + run + 1) << size << " " << skip;
      EXPECT_EQ(r.past_end(), skip + run + 1 > 8 * size) << size << " " << skip;
      unsigned expected = 0;
      for (size_t i = 0; i < 13; ++i) expected = expected << 1 | bit_at(skip + run + 1 + i);
      EXPECT_EQ(r.field(13), expected) << size << " " << skip;
    }
  }
}

TEST(PackedImage, CopyCodes) {
  // Each code as written in the stream, with what it means.
  struct Case {
    std::string code;
    unsigned distance;
    int offset;
    unsigned length;
  };
  const Case cases[] = {
      {"0 0000 00", 1, -8, 2},
      {"0 1111 01", 1, 7, 3},
      {"10 000 1000", 0, -16, 4},
      {"10 001 1011", 0, -8, 7},
      {"10 010 110000", 0, -6, 8},
      {"10 111 110111", 0, -1, 15},
      {"110 1000 111000000", 2, 0, 16},
      {"1110 1001 111111110", 3, 1, 78},
      {"11111110 0111 111111111 00 00000000", 7, -1, 79},
      {"111111110 0000 111111111 11 11111111", 8, -8, 1102},
      // Distances whose run leaves the rest of the copy beyond one look at the bit window.
      {"11" + std::string(29, '1') + "0 1010 111111111 01 00000011", 31, 2, 338},
      {"11" + std::string(27, '1') + "0 0101 111111111 11 10000000", 29, -3, 975},
      {"11" + std::string(40, '1') + "0 1111 10 11", 42, 7, 7},
  };
  for (const Case& c : cases) {
    const Bytes b = test::bits(c.code + " 1");
    BitReader r(b, 0);
    const unsigned d = read_distance(r);
    EXPECT_EQ(d, c.distance) << c.code;
    EXPECT_EQ(read_row_offset(r, d), c.offset) << c.code;
    EXPECT_EQ(read_length(r), c.length) << c.code;
    EXPECT_EQ(r.bits_read(0), bit_count(c.code)) << c.code;
    // All three at once, as the strip decoder reads them.
    BitReader at_once(b, 0);
    const CopyCodes codes = read_copy(at_once);
    EXPECT_EQ(codes.distance, c.distance) << c.code;
    EXPECT_EQ(codes.offset, c.offset) << c.code;
    EXPECT_EQ(codes.length, c.length) << c.code;
    EXPECT_EQ(at_once.bits_read(0), bit_count(c.code)) << c.code;
    EXPECT_EQ(at_once.bit(), 1u) << c.code;
  }
  // The tests' own writer agrees with the table.
  for (const Case& c : cases) {
    EXPECT_EQ(test::bits(copy(c.distance, c.offset, c.length)), test::bits("1" + c.code)) << c.code;
  }
}

TEST(PackedImage, EveryStripStartsAtTableSixteenAndTheTablesKeepTheirOrder) {
  // Strip 0: 3, then 4 from table 3, which moves 4 to its front; last is 4. Strip 1's first
  // pixel comes from table 16 (3 at its front now), the next from table 3 as strip 0 left it.
  const Bytes file = image_file(0, 0, 7, 0, group(3, 1, 0, 0) + group(0, 0, 0, 0));
  EXPECT_EQ(decode(file), (std::vector<std::vector<Pixels>>{{{3, 4, 4, 4}}, {{3, 4, 4, 4}}}));
}

// Groups of every length, short ones several to a look at the bit window and long ones past
// it, runs longer than the 15 a code can count, and the 0 bits past the stream's end: each
// pixel is the entry its run names of the table of the pixel before it, moved to the front.
TEST(PackedImage, PixelGroupsOfEveryLength) {
  // Each group's runs of 1 bits; a run of 15 or more names entry 15.
  const std::vector<std::array<int, 4>> groups = {
      {0, 0, 0, 0},  {2, 2, 2, 2},   {2, 2, 2, 3}, {1, 0, 3, 5},   {11, 0, 0, 0},
      {0, 0, 0, 11}, {12, 1, 1, 1},  {3, 3, 3, 2}, {15, 0, 15, 1}, {20, 16, 0, 40},
      {0, 1, 0, 1},  {14, 14, 0, 7}, {5, 6, 7, 8}, {0, 0, 10, 0},  {1, 1, 1, 1},
  };
  std::string stream;
  for (const auto& g : groups) {
    stream += "0";
    for (const int run : g) stream += std::string(static_cast<size_t>(run), '1') + "0";
  }
  // Rows past the stream read as groups of 0 bits: entry 0 of each table.
  const size_t rows = groups.size() + 3;
  MtfTables tables;
  unsigned context = first_pixel_table;
  std::vector<Pixels> want;
  for (size_t r = 0; r < rows; ++r) {
    Pixels p{};
    for (size_t j = 0; j < 4; ++j) {
      const int run = r < groups.size() ? groups[r][j] : 0;
      p[j] = tables.take(context, static_cast<unsigned>(std::min(run, max_unary)));
      context = static_cast<unsigned>(p[j]);
    }
    want.push_back(p);
  }
  const Bytes file = image_file(0, 0, 7, static_cast<uint16_t>(rows - 1), stream);
  const Header h = read_header(file);
  StripDecoder d(file, h.rows());
  std::vector<Pixels> got;
  for (const RowRecord& r : d.next_strip()) got.push_back(pixels(r));
  EXPECT_EQ(got, want);
  EXPECT_EQ(d.reader().bits_read(header_size), stream.size() + 3 * 5);
}

// In a fresh state group(k, 0, 0, 0) is four pixels of colour k, and after a row of colour c,
// four of colour c + k.
const Pixels one{1, 1, 1, 1};
const Pixels three{3, 3, 3, 3};
const Pixels five{5, 5, 5, 5};
const Pixels zero{0, 0, 0, 0};

struct StreamCase {
  std::string name;
  uint16_t rows;
  std::string stream;
  std::vector<std::vector<Pixels>> strips;  // as many as given are checked
};

void check(const StreamCase& c) {
  const auto strips = decode(image_file(0, 0, 7, static_cast<uint16_t>(c.rows - 1), c.stream));
  for (size_t s = 0; s < c.strips.size(); ++s)
    EXPECT_EQ(strips.at(s), c.strips[s]) << c.name << ", strip " << s;
}

std::vector<Pixels> cat_rows(std::initializer_list<std::vector<Pixels>> parts) {
  std::vector<Pixels> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PackedImage, CopiesWithinTheStrip) {
  const StreamCase cases[] = {
      {"offset -1 right after one group gives 11 equal rows",
       11,
       group(1, 0, 0, 0) + copy(0, -1, 10),
       {rows_of(one, 11)}},
      {"an overlapping source repeats its rows",
       6,
       group(1, 0, 0, 0) + group(2, 0, 0, 0) + copy(0, -2, 4),
       {{one, three, one, three, one, three}}},
      {"offset -16 reaches sixteen rows up",
       19,
       group(1, 0, 0, 0) + copy(0, -1, 15) + group(2, 0, 0, 0) + copy(0, -16, 2),
       {cat_rows({rows_of(one, 16), {three}, rows_of(one, 2)})}},
  };
  for (const StreamCase& c : cases) check(c);
}

TEST(PackedImage, StreamsThatBreakTheLimitsStayInsideTheStrip) {
  const StreamCase cases[] = {
      {"a copy longer than the rows left stops at the last row",
       3,
       group(1, 0, 0, 0) + copy(0, -1, 1102) + group(5, 0, 0, 0) + copy(0, -1, 2),
       {rows_of(one, 3), rows_of(five, 3)}},
      {"more than 15 one bits take entry 15",
       1,
       "0" + std::string(20, '1') + "0 0 0 0" + group(1, 0, 0, 0),
       {{{15, 15, 15, 15}}, {zero}}},
      {"a strip before the first reads as colour 0",
       3,
       group(1, 0, 0, 0) + copy(1, 0, 2),
       {{one, zero, zero}}},
      {"rows above the strip's first read as colour 0",
       3,
       group(1, 0, 0, 0) + copy(0, -8, 2),
       {{one, zero, zero}}},
      {"rows below the source strip's last read as colour 0",
       3,
       group(1, 0, 0, 0) + copy(0, -1, 2) + copy(1, 1, 3),
       {rows_of(one, 3), {one, one, zero}}},
      {"rows above the source strip's first read as colour 0",
       3,
       group(1, 0, 0, 0) + copy(0, -1, 2) + copy(1, -1, 3),
       {rows_of(one, 3), {zero, one, one}}},
      {"a stream that ends early goes on as 0 bits",
       2,
       group(5, 0, 0, 0),
       {rows_of(five, 2), rows_of(five, 2)}},
  };
  for (const StreamCase& c : cases) check(c);
}

TEST(PackedImage, TheRingServesEveryDistanceUpToSeven) {
  // Strips 0 to 7 differ; strips 8 to 14 copy strip 7 from distances 1 to 7. Strip 15 asks
  // for distance 8, which the ring no longer holds: its buffer is strip 7's again.
  std::string stream;
  for (int s = 0; s < 8; ++s) stream += group(s + 1, 0, 0, 0) + copy(0, -1, 2);
  for (unsigned d = 1; d <= 7; ++d) stream += copy(d, 0, 3);
  stream += copy(8, 0, 3);
  const auto strips = decode(image_file(0, 0, 63, 2, stream));
  ASSERT_EQ(strips.size(), 16u);
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) ASSERT_NE(strips[a], strips[b]) << a << " " << b;
  }
  for (int s = 8; s < 15; ++s) EXPECT_EQ(strips[s], strips[7]) << s;
  EXPECT_EQ(strips[15], rows_of(zero, 3));
}

// Every copy code, of every distance the ring holds and one past it, every row offset and
// lengths of every code length, read in one look at the bits or code by code: the rows it
// gives are those its codes name, and the stream goes on right after it.
TEST(PackedImage, EveryCopyCodeTakesTheRowsItNames) {
  constexpr int rows = 40;
  constexpr int at = 12;  // the copy's row in strip 9
  uint32_t seed = 1;
  // Groups of entries 0 to 3, different in every row of every strip.
  const auto groups = [&seed](int n) {
    std::string out;
    for (int r = 0; r < n; ++r) {
      std::array<int, 4> i{};
      for (int& v : i) v = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16 & 3);
      out += group(i[0], i[1], i[2], i[3]);
    }
    return out;
  };
  std::vector<int> offsets;
  for (int o = -8; o <= 7; ++o) offsets.push_back(o);
  const std::vector<int> near_offsets = {-16, -8, -6, -5, -4, -3, -2, -1};
  std::vector<unsigned> lengths;
  for (unsigned n = 2; n <= 17; ++n) lengths.push_back(n);
  for (const unsigned n : {27u, 28u, 78u, 79u, 1102u}) lengths.push_back(n);
  for (unsigned d = 0; d <= 8; ++d) {
    for (const int offset : d == 0 ? near_offsets : offsets) {
      for (const unsigned length : lengths) {
        std::string stream = groups(9 * rows + at) + copy(d, offset, length);
        stream += groups(std::max(0, rows - at - static_cast<int>(length)));
        const Bytes file = image_file(0, 0, 39, rows - 1, stream);
        StripDecoder decoder(file, rows);
        std::vector<std::vector<Pixels>> strips;
        for (int s = 0; s < 10; ++s) {
          strips.emplace_back();
          for (const RowRecord& r : decoder.next_strip()) strips.back().push_back(pixels(r));
        }
        const std::vector<Pixels>& got = strips.back();
        const int n = std::min(static_cast<int>(length), rows - at);
        for (int k = 0; k < n; ++k) {
          const int from = at + offset + k;
          const std::vector<Pixels>& source = d == 0 ? got : strips.at(9 - d);
          const Pixels want = d <= 7 && from >= 0 && from < rows ? source.at(from) : zero;
          ASSERT_EQ(got.at(at + k), want) << d << " " << offset << " " << length << " row " << k;
        }
        // The groups after the copy fill the strip to its end: it went on right after it.
        ASSERT_EQ(decoder.reader().bits_read(header_size), bit_count(stream))
            << d << " " << offset << " " << length;
      }
    }
  }
}

}  // namespace
}  // namespace velmo::format::packed_image
