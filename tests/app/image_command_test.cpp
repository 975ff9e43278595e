// `velmo image`: PNG files through encode and decode come back pixel for pixel, on the page
// or cropped; colours are rounded with a warning; pictures the format cannot hold are refused;
// info shows the header and the limits.
#include "app/image_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "host/png_writer.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "tools/image/bit_writer.h"
#include "tools/image/colour_words.h"
#include "tools/image/picture_codec.h"

namespace velmo::app {
namespace {

using host::PngImage;

ImageOptions options(const std::filesystem::path& in, const std::filesystem::path& out = {},
                     bool crop = false, uint16_t x = 0, uint16_t y = 0) {
  return {in, out, crop, x, y};
}

// 16 colours that 5-bit components hold exactly, in an order unlike their indexes.
std::vector<uint32_t> exact_colours() {
  std::vector<uint32_t> out;
  for (unsigned i = 0; i < 16; ++i) {
    const auto w = static_cast<uint16_t>((15 - i) << 12 | (i * 2) << 6 | (i * 7 % 31) << 1);
    out.push_back(tools::image::word_rgb(w));
  }
  return out;
}

PngImage pattern(int width, int height, const std::vector<uint32_t>& colours) {
  PngImage p{width, height, {}, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.pixels.push_back(
          colours[static_cast<size_t>((x / 3 + y * y / 5) % static_cast<int>(colours.size()))]);
    }
  }
  return p;
}

TEST(ImageCommand, EncodeThenDecodeGivesThePixelsBackCroppedAndOnThePage) {
  test::TempDir dir;
  const PngImage in = pattern(48, 20, exact_colours());
  host::write_rgb_png(dir / "in.png", in);
  std::ostringstream err;
  const ImageOptions o = options(dir / "in.png", dir / "p.pic", false, 21, 30);
  ASSERT_EQ(run_image_encode(o, err), 0) << err.str();
  // x 21 starts at byte column 2.
  EXPECT_NE(err.str().find("starts at x 16"), std::string::npos) << err.str();

  ASSERT_EQ(run_image_decode(options(dir / "p.pic", dir / "crop.png", true), err), 0) << err.str();
  const PngImage crop = host::read_png(dir / "crop.png");
  EXPECT_EQ(crop.width, in.width);
  EXPECT_EQ(crop.height, in.height);
  EXPECT_EQ(crop.pixels, in.pixels);
  // The palette PNG keeps the colour numbers, so it encodes to the same file again.
  ASSERT_EQ(run_image_encode(options(dir / "crop.png", dir / "again.pic", false, 21, 30), err), 0);
  EXPECT_EQ(dir.read("again.pic"), dir.read("p.pic"));

  ASSERT_EQ(run_image_decode(options(dir / "p.pic", dir / "page.png", false), err), 0) << err.str();
  const PngImage page = host::read_png(dir / "page.png");
  ASSERT_EQ(page.width, 640);
  ASSERT_EQ(page.height, 400);
  const uint32_t colour_0 = in.pixels[0];  // the first colour seen is colour 0
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 16 && x < 16 + in.width && y >= 30 && y < 30 + in.height;
      const uint32_t want =
          inside ? in.pixels[static_cast<size_t>((y - 30) * in.width + x - 16)] : colour_0;
      ASSERT_EQ(page.pixels[static_cast<size_t>(y * 640 + x)], want) << x << "," << y;
    }
  }
}

TEST(ImageCommand, APalettePngKeepsItsColourNumbers) {
  test::TempDir dir;
  std::vector<uint8_t> indexes;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 16; ++x) indexes.push_back(static_cast<uint8_t>((7 + x * 3 + y) % 16));
  }
  std::array<uint32_t, 16> colours{};
  std::copy_n(exact_colours().begin(), 16, colours.begin());
  host::write_palette_png(dir / "in.png", 16, 6, indexes, colours);
  std::ostringstream err;
  ASSERT_EQ(run_image_encode(options(dir / "in.png", dir / "p.pic"), err), 0) << err.str();
  const std::vector<unsigned char> file = dir.read("p.pic");
  const tools::image::DecodedPicture d = tools::image::decode_picture(file);
  EXPECT_EQ(d.image.pixels, indexes);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(tools::image::word_rgb(d.header.colours[i]), colours[i]) << i;
}

TEST(ImageCommand, APalettePngKeepsEveryNumberOfEntriesThatAreAlike) {
  // 15 blacks and white at 15, and an entry that rounds to black (#010101).
  std::array<uint32_t, 16> colours{};
  colours[9] = 0x010101;
  colours[15] = 0xFFFFFF;
  std::vector<uint8_t> indexes;
  for (int i = 0; i < 8 * 4; ++i) indexes.push_back(static_cast<uint8_t>(i * 5 % 16));
  test::TempDir dir;
  host::write_palette_png(dir / "in.png", 8, 4, indexes, colours);
  std::ostringstream err;
  ASSERT_EQ(run_image_encode(options(dir / "in.png", dir / "p.pic"), err), 0) << err.str();
  EXPECT_NE(err.str().find("#010101 to #000000"), std::string::npos) << err.str();
  const tools::image::DecodedPicture d = tools::image::decode_picture(dir.read("p.pic"));
  EXPECT_EQ(d.image.pixels, indexes);
  EXPECT_EQ(d.header.colours[15], tools::image::colour_word(0xFFFFFF));
  EXPECT_EQ(d.header.colours[9], 0);
}

TEST(ImageCommand, APalettePngLongerThanItsPictureKeepsTheNumbersItUses) {
  // As editors save them: 256 entries, the pixels using 0 to 15 only, entry 3 equal to entry 0.
  const std::filesystem::path in =
      std::filesystem::path(VELMO_TEST_DIR) / "app" / "png_256_entry_palette.png";
  test::TempDir dir;
  std::ostringstream err;
  ASSERT_EQ(run_image_encode(options(in, dir / "p.pic"), err), 0) << err.str();
  EXPECT_EQ(err.str().find("first appear"), std::string::npos) << err.str();
  const tools::image::DecodedPicture d = tools::image::decode_picture(dir.read("p.pic"));
  EXPECT_EQ(d.image.pixels, host::read_png(in).indexes);
  EXPECT_EQ(d.header.colours[3], 0);
  EXPECT_EQ(d.header.colours[15], tools::image::colour_word(0xFFFFFF));
}

TEST(ImageCommand, AnRgbPngIsNumberedAsItsColoursAppearRoundedWithWarnings) {
  test::TempDir dir;
  // #010101 rounds to black: it becomes black's number.
  const std::vector<uint32_t> colours{0x000000, 0x123456, 0xFFFFFF, 0x010101};
  host::write_rgb_png(dir / "in.png", pattern(16, 4, colours));
  std::ostringstream err;
  ASSERT_EQ(run_image_encode(options(dir / "in.png", dir / "p.pic"), err), 0);
  for (const char* want : {"#123456 to #10", "2 colours were rounded",
                           ": #000000 is 0, #123456 is 1, #FFFFFF is 2, #010101 is 0\n"}) {
    EXPECT_NE(err.str().find(want), std::string::npos) << want << "\n" << err.str();
  }
  ASSERT_EQ(run_image_decode(options(dir / "p.pic", dir / "out.png", true), err), 0);
  const PngImage out = host::read_png(dir / "out.png");
  const uint32_t rounded = tools::image::word_rgb(tools::image::colour_word(0x123456));
  EXPECT_NE(rounded, 0x123456u);
  EXPECT_EQ(out.pixels, pattern(16, 4, {0x000000, rounded, 0xFFFFFF, 0x000000}).pixels);
}

TEST(ImageCommand, PngsThatCannotBeNumberedOrAreTooLargeAreRefusedAtOnce) {
  const std::filesystem::path fixtures = std::filesystem::path(VELMO_TEST_DIR) / "app";
  test::TempDir dir;
  // A 16,000 x 16,000 PNG is refused from its header: one whose pixel data are cut off gives
  // the same message, as nothing past the header is read.
  const std::vector<unsigned char> large = test::read_bytes(fixtures / "png_16000x16000_1bit.png");
  const auto idat =
      std::search(large.begin(), large.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
  ASSERT_NE(idat, large.end());
  dir.write("cut.png", std::vector<unsigned char>(large.begin(), idat + 8));
  struct Case {
    std::filesystem::path png;
    const char* message;
  };
  const Case cases[] = {
      {fixtures / "png_16000x16000_1bit.png",
       "is 16000 x 16000 pixels; a picture is at most 640 x 400"},
      {dir / "cut.png", "is 16000 x 16000 pixels; a picture is at most 640 x 400"},
      // An 8 x 1 PNG whose pixels are index 255 of a palette of 2.
      {fixtures / "png_index_past_palette.png",
       "the pixel at x 0, y 0 has colour index 255, past the 2 entries of the palette"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png.string());
    std::ostringstream err;
    EXPECT_EQ(run_image_encode(options(c.png, dir / "p.pic"), err), 1);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir / "p.pic"));
  }
}

TEST(ImageCommand, PicturesTheFormatCannotHoldAreRefused) {
  std::vector<uint32_t> seventeen = exact_colours();
  seventeen.push_back(0x0A0B0C);
  struct Case {
    const char* name;
    PngImage png;
    uint16_t x;
    uint16_t y;
    const char* message;
  };
  const Case cases[] = {
      {"17 colours", pattern(64, 4, seventeen), 0, 0, "more than 16 colours"},
      {"too wide", pattern(648, 1, {0}), 0, 0, "at most 640 x 400"},
      {"too tall", pattern(8, 401, {0}), 0, 0, "at most 640 x 400"},
      {"width not whole bytes", pattern(12, 2, {0}), 0, 0, "multiple of 8 pixels wide"},
      {"past the right edge", pattern(640, 2, {0}), 8, 0, "does not fit"},
      {"past the bottom", pattern(8, 400, {0}), 0, 1, "does not fit"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::write_rgb_png(dir / "in.png", c.png);
    std::filesystem::remove(dir / "p.pic");
    std::ostringstream err;
    EXPECT_EQ(run_image_encode(options(dir / "in.png", dir / "p.pic", false, c.x, c.y), err), 1);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir / "p.pic"));
  }
  std::ostringstream err;
  EXPECT_EQ(run_image_encode(options(dir / "missing.png", dir / "p.pic"), err), 1);
  EXPECT_EQ(run_image_info(options(dir / "missing.pic"), err, err), 1);
}

TEST(ImageCommand, InfoShowsTheWorkedExampleAndWhatABrokenStreamBreaks) {
  test::TempDir dir;
  std::vector<unsigned char> file{0, 13, 0, 0, 0, 7, 0, 2};
  file.resize(40, 0);
  file[8 + 2] = 0xF8;  // colour 1: full green
  file[8 + 3] = 0x3E;  // and full blue
  for (unsigned char b : {0x55, 0x6E, 0x3E, 0xAB, 0x70}) file.push_back(b);
  dir.write("w.pic", file);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_image_info(options(dir / "w.pic"), out, err), 0);
  const std::string text = out.str();
  for (const char* want :
       {"x 13 (byte column 1), y 0", "8 x 3 pixels", "1  0xF83E  0x0F0F  #00FFFF",
        "stream: 38 bits (5 bytes)", "limits: all kept"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  EXPECT_EQ(err.str(), "");

  file.resize(41);  // the stream cut after its first byte
  dir.write("cut.pic", file);
  std::ostringstream out2;
  ASSERT_EQ(run_image_info(options(dir / "cut.pic"), out2, err), 0);
  EXPECT_NE(out2.str().find("limits: broken"), std::string::npos) << out2.str();
  EXPECT_NE(err.str().find("warning: the stream ends before the picture's last row"),
            std::string::npos)
      << err.str();
}

TEST(ImageCommand, InfoWarnsOfACopyThatMayNotDecodeOnTheOriginalEngine) {
  // 7 byte columns of two rows: colour-0 groups up to strip 12, the first of column pair 3,
  // which copies from 6 strips back: inside the ring, beyond the 4 of its place.
  tools::image::BitWriter w;
  for (int group = 0; group < 2 * 12; ++group) w.field(0, 5);
  w.field(0b1'11'1111'0, 8);
  w.field(8, 4);
  w.field(0b00, 2);
  std::vector<unsigned char> file{0, 0, 0, 0, 0, 7 * 8 - 1, 0, 1};
  file.resize(40, 0);
  for (uint8_t b : w.take()) file.push_back(b);
  file.resize(file.size() + 8, 0);
  test::TempDir dir;
  dir.write("far.pic", file);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_image_info(options(dir / "far.pic"), out, err), 0);
  EXPECT_NE(out.str().find("limits: kept, but may not decode on the original engine"),
            std::string::npos)
      << out.str();
  EXPECT_NE(err.str().find("far.pic: warning: strip 12 row 0: a copy from 6 strips back, more "
                           "than the 4 of its place in its column pair: may not decode on the "
                           "original engine\n"),
            std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace velmo::app
