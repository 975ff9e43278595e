// The picture codec of the image tool: the worked example of the format, decode (encode (x))
// == x over seeded random and structured pictures with every stream inside the format's limits,
// and the limit checker against streams that break one limit each.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/image/bit_writer.h"
#include "tools/image/picture_codec.h"

namespace velmo::tools::image {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes worked_header{0, 0, 0, 0, 0, 7, 0, 2};

Bytes with_palette(Bytes header) {
  header.resize(40, 0);
  return header;
}

IndexedImage worked_image() {
  IndexedImage image{8, 3, {}};
  for (int r = 0; r < 3; ++r) {
    for (uint8_t c = 1; c <= 8; ++c) image.pixels.push_back(c);
  }
  return image;
}

TEST(PictureCodec, WorkedExampleDecodesAndEncodesToItsStream) {
  Bytes file = with_palette(worked_header);
  const Bytes stream{0x55, 0x6E, 0x3E, 0xAB, 0x70};
  file.insert(file.end(), stream.begin(), stream.end());
  const DecodedPicture d = decode_picture(file);
  EXPECT_EQ(d.image.width, 8);
  EXPECT_EQ(d.image.height, 3);
  EXPECT_EQ(d.image.pixels, worked_image().pixels);
  EXPECT_EQ(d.stream_bits, 38u);
  EXPECT_FALSE(d.ended_early);
  EXPECT_TRUE(check_limits(file).lines.empty());
  EXPECT_EQ(encode_picture(worked_image(), 0, 0, {}), file);
}

// Plain arithmetic on a fixed engine, so the cases are the same everywhere.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  int below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }

 private:
  std::mt19937 engine_;
};

// Noise of few or many colours, flat areas, bands, tiles, and strips that repeat earlier
// strips at every distance and a small row shift, which is what the copies are for.
IndexedImage make_picture(Random& rnd, int kind) {
  IndexedImage im;
  im.width = 8 * (1 + rnd.below(8));
  im.height = 1 + rnd.below(kind == 5 ? 400 : 48);
  im.pixels.resize(static_cast<size_t>(im.width * im.height));
  const int colours = 1 + rnd.below(16);
  const int tile = 1 + rnd.below(9);
  const int back = 1 + rnd.below(7);
  const int shift = rnd.below(17) - 8;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      int c = 0;
      switch (kind) {
        case 0:
          c = rnd.below(colours);
          break;
        case 1:
          c = (y / tile) % colours;
          break;
        case 2:
          c = (x / tile) % colours;
          break;
        case 3:
          c = ((x % tile) * 7 + (y % tile) * 3) % colours;
          break;
        case 4: {
          const int sx = x - 4 * back;
          const int sy = y - shift;
          c = sx >= 0 && sy >= 0 && sy < im.height
                  ? im.pixels[static_cast<size_t>(sy * im.width + sx)]
                  : rnd.below(colours);
          break;
        }
        default:
          c = rnd.below(4) == 0 ? rnd.below(colours) : (x / 8 + y / 16) % colours;
          break;
      }
      im.pixels[static_cast<size_t>(y * im.width + x)] = static_cast<uint8_t>(c);
    }
  }
  return im;
}

TEST(PictureCodec, DecodeOfEncodeGivesThePixelsBackWithinTheLimits) {
  Random rnd(8);
  for (int n = 0; n < 300; ++n) {
    const int kind = n % 6;
    const IndexedImage im = make_picture(rnd, kind);
    const Bytes file = encode_picture(im, 16, 0, {});
    SCOPED_TRACE("case " + std::to_string(n) + " kind " + std::to_string(kind) + " " +
                 std::to_string(im.width) + "x" + std::to_string(im.height));
    const DecodedPicture d = decode_picture(file);
    ASSERT_EQ(d.image.width, im.width);
    ASSERT_EQ(d.image.height, im.height);
    ASSERT_EQ(d.image.pixels, im.pixels);
    ASSERT_FALSE(d.ended_early);
    // Only the padding of the last byte follows the stream.
    ASSERT_EQ((d.stream_bits + 7) / 8, file.size() - 40);
    const std::vector<std::string> broken = check_limits(file).lines;
    ASSERT_TRUE(broken.empty()) << broken.front();
  }
}

TEST(PictureCodec, CopiesMakeRepeatedPicturesSmall) {
  IndexedImage flat{640, 400, std::vector<uint8_t>(640 * 400, 3)};
  // One group and one longest copy a strip, after the first strip also a copy from the left.
  EXPECT_LT(encode_picture(flat, 0, 0, {}).size(), 40u + 160u * 4u);
}

// A header for a picture `columns` byte columns wide and `rows` high, then `stream`.
Bytes picture(int columns, int rows, const std::vector<uint8_t>& stream) {
  Bytes file = with_palette(
      {0, 0, 0, 0, 0, static_cast<uint8_t>(columns * 8 - 1), 0, static_cast<uint8_t>(rows - 1)});
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

// Strips of `rows` rows: pixel groups of colour 0 (the first entry of every table at the start
// is its own colour, so 0 then 0 0 0 0 after the first group)...
void zero_group(BitWriter& w) {
  w.field(0, 5);
}
void copy(BitWriter& w, unsigned distance_code, int distance_bits, unsigned offset, int offset_bits,
          unsigned length_code, int length_bits) {
  w.bit(1);
  w.field(distance_code, distance_bits);
  w.field(offset, offset_bits);
  w.field(length_code, length_bits);
}

TEST(PictureCodec, LimitCheckerNamesWhatAStreamBreaks) {
  struct Case {
    const char* name;
    int columns;
    int rows;
    void (*write)(BitWriter&);
    const char* expected;
  };
  const Case cases[] = {
      {"copy past the strip's end", 1, 4,
       [](BitWriter& w) {
         zero_group(w);
         copy(w, 0b10, 2, 7, 3, 0b1000, 4);  // 4 rows at row 1 of 4
       },
       "runs past the strip's end"},
      {"same-strip copy from above the first row", 1, 4,
       [](BitWriter& w) {
         zero_group(w);
         copy(w, 0b10, 2, 6, 3, 0b00, 2);  // offset -2 at row 1
       },
       "above the strip's first row"},
      {"copy from the strip before the first", 1, 2,
       [](BitWriter& w) { copy(w, 0b0, 1, 8, 4, 0b00, 2); }, "more than the 0 allowed here"},
      {"copy from rows below the source strip's last", 1, 2,
       [](BitWriter& w) {
         zero_group(w);
         zero_group(w);
         copy(w, 0b0, 1, 9, 4, 0b00, 2);  // strip 1 row 0, offset +1, two rows of a 2-row strip
       },
       "rows outside the picture"},
      {"a pixel index of 16", 1, 1,
       [](BitWriter& w) {
         w.bit(0);
         w.field(0xFFFF, 16);
       },
       "a pixel index of 16 ones"},
      {"the stream ends early", 1, 3, [](BitWriter& w) { zero_group(w); },
       "ends before the picture's last row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    c.write(w);
    Bytes stream = w.take();
    // Colour-0 groups fill any rows and strips the case leaves, so only its own fault shows,
    // except for the case of the early end.
    if (std::string(c.name) != "the stream ends early") stream.resize(stream.size() + 64, 0);
    const LimitReport report = check_limits(picture(c.columns, c.rows, stream));
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_NE(report.lines[0].find(c.expected), std::string::npos) << report.lines[0];
    EXPECT_TRUE(report.broken);
  }
}

// A stream of `columns` byte columns of 2 rows: colour-0 strips up to `strip`, which copies
// both rows from `distance` strips back (2 or more); colour 0 after it.
Bytes far_copy_at(int columns, int strip, int distance) {
  BitWriter v;
  for (int s = 0; s < strip; ++s) {
    zero_group(v);
    zero_group(v);
  }
  v.bit(1);
  v.field(0b11, 2);
  for (int m = 0; m < distance - 2; ++m) v.bit(1);
  v.bit(0);
  v.field(8, 4);     // row offset 0
  v.field(0b00, 2);  // 2 rows
  Bytes stream = v.take();
  stream.resize(stream.size() + 64, 0);
  return picture(columns, 2, stream);
}

TEST(PictureCodec, LimitCheckerKeepsTheDistanceLimitByPlaceInEveryColumnPair) {
  struct Case {
    int strip;
    int distance;
    bool broken;
    const char* expected;
  };
  const Case cases[] = {
      // Strip 8, the first of pair 2, from 5 strips back, though the ring holds it.
      {8, 5, true, "strip 8 row 0: a copy from 5 strips back, more than the 4 allowed here"},
      // In the odd pairs the limit holds under one reading of the format only.
      {12, 6, false,
       "strip 12 row 0: a copy from 6 strips back, more than the 4 of its place in its column "
       "pair: may not decode on the original engine"},
      {14, 7, false, "more than the 6 of its place"},
      // What the ring does not hold is broken under both.
      {12, 8, true, "strip 12 row 0: a copy from 8 strips back, more than the 7 allowed here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("strip " + std::to_string(c.strip) + " distance " + std::to_string(c.distance));
    const LimitReport report = check_limits(far_copy_at(8, c.strip, c.distance));
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_NE(report.lines[0].find(c.expected), std::string::npos) << report.lines[0];
    EXPECT_EQ(report.broken, c.broken);
  }
  // The last of an odd pair may reach the ring's seventh.
  EXPECT_TRUE(check_limits(far_copy_at(8, 15, 7)).lines.empty());
}

TEST(PictureCodec, EncoderKeepsTheDistanceLimitByPlaceInEveryColumnPair) {
  // Every strip from the seventh on repeats the strip 6 back and nothing nearer: the cheapest
  // source of strip 12 is beyond the 4 its place allows.
  Random rnd(3);
  IndexedImage im{64, 40, std::vector<uint8_t>(64 * 40)};
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      im.pixels[static_cast<size_t>(y * im.width + x)] =
          x < 24 ? static_cast<uint8_t>(rnd.below(16))
                 : im.pixels[static_cast<size_t>(y * im.width + x - 24)];
    }
  }
  const Bytes file = encode_picture(im, 0, 0, {});
  EXPECT_EQ(decode_picture(file).image.pixels, im.pixels);
  const LimitReport report = check_limits(file);
  EXPECT_TRUE(report.lines.empty()) << report.lines.front();
}

}  // namespace
}  // namespace velmo::tools::image
