#include "host/png_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velmo::host {
namespace {

// A frame with distinct corners, a band of pure primaries and a noisy patch, so a swapped
// channel, a flipped row order or a wrong stride all show.
std::unique_ptr<Frame> sample_frame() {
  auto frame = std::make_unique<Frame>();
  auto at = [&](int x, int y) -> uint32_t& { return frame->pixels[y * Frame::width + x]; };
  for (int x = 0; x < Frame::width; ++x) {
    at(x, 100) = 0xFF0000;
    at(x, 101) = 0x00FF00;
    at(x, 102) = 0x0000FF;
  }
  uint32_t seed = 12345;
  for (int y = 200; y < 240; ++y) {
    for (int x = 300; x < 340; ++x) {
      seed = seed * 1103515245u + 12345u;
      at(x, y) = seed >> 8;
    }
  }
  at(0, 0) = 0x123456;
  at(Frame::width - 1, 0) = 0xFFFFFF;
  at(0, Frame::height - 1) = 0x555555;
  at(Frame::width - 1, Frame::height - 1) = 0xAA00AA;
  return frame;
}

TEST(PngWriter, RoundTripsEveryPixel) {
  test::TempDir dir;
  auto frame = sample_frame();
  write_png(dir / "screen.png", *frame);
  PngImage image = read_png(dir / "screen.png");
  EXPECT_EQ(image.width, Frame::width);
  EXPECT_EQ(image.height, Frame::height);
  EXPECT_EQ(image.pixels, std::vector<uint32_t>(frame->pixels.begin(), frame->pixels.end()));
}

TEST(PngWriter, WritesAn8BitRgbImageTheSameWayEveryTime) {
  test::TempDir dir;
  auto frame = sample_frame();
  write_png(dir / "a.png", *frame);
  write_png(dir / "b.png", *frame);
  std::vector<unsigned char> bytes = dir.read("a.png");
  EXPECT_EQ(bytes, dir.read("b.png"));
  ASSERT_GE(bytes.size(), 33u);
  auto be32 = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), signature);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
  EXPECT_EQ(be32(16), 640u);
  EXPECT_EQ(be32(20), 480u);
  EXPECT_EQ(bytes[24], 8);  // bits per sample
  EXPECT_EQ(bytes[25], 2);  // truecolour, no alpha
  EXPECT_EQ(bytes[28], 0);  // not interlaced
}

// What a VGA frame holds: 16 colours in runs of 8 pixels and single pixels.
std::unique_ptr<Frame> sixteen_colour_frame() {
  auto frame = std::make_unique<Frame>();
  uint32_t seed = 777;
  for (size_t i = 0; i < frame->pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t c = i % 640 < 320 ? (seed >> 16) % 16 : (i / 8) % 16;
    frame->pixels[i] = c * 0x0F0F0F ^ (c & 1) * 0xAA0000;
  }
  frame->pixels.back() = 10 * 0x0F0F0F;  // colour 10, alone at the end
  return frame;
}

struct PngHeader {
  std::vector<unsigned char> signature;
  std::string chunk;
  uint32_t width = 0;
  uint32_t height = 0;
  int depth = 0;
  int colour_type = 0;
  int interlace = 0;
};

PngHeader header_of(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 33) return {};
  auto be32 = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  return {{bytes.begin(), bytes.begin() + 8},
          {bytes.begin() + 12, bytes.begin() + 16},
          be32(16),
          be32(20),
          bytes[24],
          bytes[25],
          bytes[28]};
}

// A frame of at most 16 colours is a 4-bit palette PNG (any other stays 8-bit RGB, as above);
// both decode to the frame's pixels, and the same frame gives the same bytes every time.
TEST(PngWriter, WritesEveryPixelAsPaletteOrRgbTheSameWayEveryTime) {
  struct Case {
    const char* name;
    std::unique_ptr<Frame> frame;
    int depth;
    int colour_type;
  };
  Case cases[] = {{"sixteen colours", sixteen_colour_frame(), 4, 3},
                  {"more than sixteen", sample_frame(), 8, 2}};
  const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    write_png(dir / "a.png", *c.frame);
    write_png(dir / "b.png", *c.frame);
    const std::vector<unsigned char> bytes = dir.read("a.png");
    EXPECT_EQ(bytes, dir.read("b.png"));
    const PngHeader h = header_of(bytes);
    EXPECT_EQ(h.signature, signature);
    EXPECT_EQ(h.chunk, "IHDR");
    EXPECT_EQ(h.width, 640u);
    EXPECT_EQ(h.height, 480u);
    EXPECT_EQ(h.depth, c.depth);
    EXPECT_EQ(h.colour_type, c.colour_type);
    EXPECT_EQ(h.interlace, 0);
    const PngImage image = read_png(dir / "a.png");
    EXPECT_EQ(image.width, Frame::width);
    EXPECT_EQ(image.height, Frame::height);
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(c.frame->pixels.begin(), c.frame->pixels.end()));
  }
}

// The palette picture holds what the RGB picture of the same frame holds, pixel for pixel.
TEST(PngWriter, APalettePictureDecodesToItsRgbPicture) {
  test::TempDir dir;
  const auto frame = sixteen_colour_frame();
  write_png(dir / "palette.png", *frame);
  write_rgb_png(dir / "rgb.png",
                {Frame::width, Frame::height, {frame->pixels.begin(), frame->pixels.end()}, {}});
  const PngImage palette = read_png(dir / "palette.png");
  const PngImage rgb = read_png(dir / "rgb.png");
  ASSERT_EQ(palette.indexes.size(), frame->pixels.size());
  EXPECT_TRUE(rgb.indexes.empty());
  EXPECT_EQ(palette.pixels, rgb.pixels);
  EXPECT_LT(dir.read("palette.png").size(), dir.read("rgb.png").size());
}

TEST(PngWriter, FailuresThrow) {
  test::TempDir dir;
  auto frame = sample_frame();
  EXPECT_THROW(write_png(dir / "no-such-dir" / "screen.png", *frame), std::runtime_error);
  EXPECT_THROW(read_png(dir / "missing.png"), std::runtime_error);
  dir.write("text.png", "not a picture");
  EXPECT_THROW(read_png(dir / "text.png"), std::runtime_error);
}

}  // namespace
}  // namespace velmo::host
