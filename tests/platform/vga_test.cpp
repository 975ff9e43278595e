#include "platform/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/io_bus.h"
#include "platform/memory.h"

namespace velmo::platform {
namespace {

using Planes = std::array<uint8_t, 4>;

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vga->attach(io, *memory);
    vga->program_mode(0x12);
    vga->set_display(Vga::Display::planar_640x480);
  }

  void gc(int index, uint8_t value) { io.out16(0x3CE, static_cast<uint16_t>(index | value << 8)); }
  void map_mask(uint8_t value) { io.out16(0x3C4, static_cast<uint16_t>(0x02 | value << 8)); }
  uint8_t read(uint32_t offset) { return memory->read8(Vga::window_base + offset); }
  void write(uint32_t offset, uint8_t value) { memory->write8(Vga::window_base + offset, value); }
  void set_planes(uint32_t offset, Planes bytes) {
    for (int k = 0; k < 4; ++k) vga->plane(k)[offset] = bytes[k];
  }
  Planes planes_at(uint32_t offset) const {
    Planes p{};
    for (int k = 0; k < 4; ++k) p[k] = vga->plane(k)[offset];
    return p;
  }
  // As the engine loads a palette register: palette address source off, index, value, then
  // the source back on so that the screen shows again.
  void palette(int index, uint8_t value) {
    io.in8(0x3DA);
    io.out8(0x3C0, static_cast<uint8_t>(index));
    io.out8(0x3C0, value);
    io.out8(0x3C0, 0x20);
  }
  void dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    io.out8(0x3C8, index);
    io.out8(0x3C9, r);
    io.out8(0x3C9, g);
    io.out8(0x3C9, b);
  }
  uint32_t pixel(int x, int y) const {
    return frame->pixels[static_cast<size_t>(y) * host::Frame::width + static_cast<size_t>(x)];
  }

  std::unique_ptr<Memory> memory = std::make_unique<Memory>();
  IoBus io;
  std::unique_ptr<Vga> vga = std::make_unique<Vga>();
  std::unique_ptr<host::Frame> frame = std::make_unique<host::Frame>();
};

TEST_F(VgaTest, IndexedRegistersReadBackThroughTheirPorts) {
  struct Case {
    uint16_t index_port;
    uint8_t index;
    uint8_t value;
  };
  for (const Case& c : {Case{0x3C4, 0x02, 0x0A}, Case{0x3C4, 0x04, 0x06}, Case{0x3CE, 0x00, 0x07},
                        Case{0x3CE, 0x08, 0x81}, Case{0x3D4, 0x13, 0x28}}) {
    io.out8(c.index_port, c.index);
    io.out8(static_cast<uint16_t>(c.index_port + 1), c.value);
    EXPECT_EQ(io.in8(c.index_port), c.index) << std::hex << c.index_port;
    EXPECT_EQ(io.in8(static_cast<uint16_t>(c.index_port + 1)), c.value) << std::hex << c.index_port;
  }
  EXPECT_EQ(vga->sequencer_reg(2), 0x0A);
  EXPECT_EQ(vga->graphics_reg(8), 0x81);
  EXPECT_EQ(vga->crtc_reg(0x13), 0x28);

  // The sequencer has five registers; an index past them stores nothing.
  io.out16(0x3C4, 0xFF07);
  EXPECT_EQ(io.in8(0x3C5), 0x00);
}

TEST_F(VgaTest, ReadMode0LoadsAllLatchesAndReturnsTheSelectedPlane) {
  set_planes(0x1234, {0x11, 0x22, 0x44, 0x88});
  for (uint8_t map = 0; map < 4; ++map) {
    gc(4, map);
    EXPECT_EQ(read(0x1234), vga->plane(map)[0x1234]) << int{map};
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vga->latch(k), vga->plane(k)[0x1234]);

  // The window's last byte is the same offset in every plane.
  set_planes(0xFFFF, {0xA1, 0xB2, 0xC3, 0xD4});
  gc(4, 2);
  EXPECT_EQ(read(0xFFFF), 0xC3);
  EXPECT_EQ(vga->latch(3), 0xD4);
}

TEST_F(VgaTest, ReadMode1ComparesColoursOfTheCaredPlanes) {
  // Pixels 7..0 have colours 0, 1, 2, 3, 15, 5, 5, 8.
  set_planes(0x40, {0x5E, 0x38, 0x0E, 0x09});
  struct Case {
    uint8_t compare;
    uint8_t care;
    uint8_t expected;
  };
  for (const Case& c : {Case{0x05, 0x0F, 0x06}, Case{0x00, 0x0F, 0x80}, Case{0x0F, 0x0F, 0x08},
                        Case{0x01, 0x01, 0x5E}, Case{0x01, 0x03, 0x46}, Case{0x0A, 0x00, 0xFF}}) {
    gc(5, 0x08);
    gc(2, c.compare);
    gc(7, c.care);
    EXPECT_EQ(read(0x40), c.expected) << "compare " << int{c.compare} << " care " << int{c.care};
  }
  EXPECT_EQ(vga->latch(1), 0x38);  // read mode 1 loads the latches too
}

struct WriteCase {
  const char* name;
  uint8_t mode;
  uint8_t rotate;  // data rotate register: count and function
  uint8_t set_reset;
  uint8_t enable;
  uint8_t bit_mask;
  uint8_t map;
  uint8_t cpu;
  Planes expected;
};

TEST_F(VgaTest, WriteModesCombineCpuByteSetResetLatchesAndMasks) {
  constexpr Planes latches{0xF0, 0x0F, 0xAA, 0x55};
  // Planes the map mask leaves alone keep this.
  constexpr uint8_t old = 0x77;
  const WriteCase cases[] = {
      {"mode 0 replace", 0, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
      {"mode 0 rotate, map mask", 0, 0x04, 0x00, 0x00, 0xFF, 0x05, 0x12, {0x21, old, 0x21, old}},
      {"mode 0 and", 0, 0x08, 0x00, 0x00, 0xFF, 0x0F, 0xCC, {0xC0, 0x0C, 0x88, 0x44}},
      {"mode 0 or", 0, 0x10, 0x00, 0x00, 0xFF, 0x0F, 0x81, {0xF1, 0x8F, 0xAB, 0xD5}},
      {"mode 0 xor", 0, 0x18, 0x00, 0x00, 0xFF, 0x0F, 0xFF, {0x0F, 0xF0, 0x55, 0xAA}},
      {"mode 0 set/reset", 0, 0x00, 0x05, 0x03, 0xFF, 0x0F, 0x3C, {0xFF, 0x00, 0x3C, 0x3C}},
      {"mode 0 bit mask", 0, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x00, {0xF0, 0x00, 0xA0, 0x50}},
      {"mode 0 all at once", 0, 0x19, 0x00, 0x00, 0xF0, 0x0E, 0x01, {old, 0x8F, 0x2A, 0xD5}},
      {"mode 1 copies latches", 1, 0x18, 0x0F, 0x0F, 0x3C, 0x0B, 0x99, {0xF0, 0x0F, old, 0x55}},
      {"mode 2 colour, no rotate", 2, 0x03, 0x00, 0x00, 0x3C, 0x0F, 0x0A, {0xC0, 0x3F, 0x82, 0x7D}},
      {"mode 2 or", 2, 0x10, 0x00, 0x00, 0xFF, 0x0F, 0x05, {0xFF, 0x0F, 0xFF, 0x55}},
      {"mode 3 masked set/reset", 3, 0x04, 0x06, 0x00, 0x3C, 0x07, 0x0F, {0xC0, 0x3F, 0xBA, old}},
      {"mode 3 xor", 3, 0x18, 0x0C, 0x00, 0xFF, 0x0F, 0xFF, {0xF0, 0x0F, 0x55, 0xAA}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_planes(0x100, latches);
    set_planes(0x200, {old, old, old, old});
    gc(5, 0x00);
    gc(4, 0);
    read(0x100);
    gc(5, c.mode);
    gc(3, c.rotate);
    gc(0, c.set_reset);
    gc(1, c.enable);
    gc(8, c.bit_mask);
    map_mask(c.map);
    write(0x200, c.cpu);
    EXPECT_EQ(planes_at(0x200), c.expected);
  }
}

TEST_F(VgaTest, ReadThenWriteAtTheSameOffsetTouchesOnlyMaskedPixels) {
  // The usual read-modify-write of one pixel: the latch supplies the neighbours.
  set_planes(0x10, {0xFF, 0x00, 0xFF, 0x00});
  gc(5, 0x02);
  gc(8, 0x10);
  read(0x10);
  write(0x10, 0x0A);
  EXPECT_EQ(planes_at(0x10), (Planes{0xEF, 0x10, 0xEF, 0x10}));
}

TEST_F(VgaTest, AttributeFlipFlopAlternatesIndexAndDataAndStatusReadResetsIt) {
  io.in8(0x3DA);
  EXPECT_TRUE(vga->attribute_expects_index());
  io.out8(0x3C0, 0x05);  // index 5, palette address source clear
  EXPECT_FALSE(vga->attribute_expects_index());
  EXPECT_FALSE(vga->palette_address_source());
  EXPECT_EQ(io.in8(0x3C0), 0x05);
  io.out8(0x3C0, 0x2B);
  EXPECT_EQ(vga->attribute_reg(5), 0x2B);
  EXPECT_EQ(io.in8(0x3C1), 0x2B);
  EXPECT_TRUE(vga->attribute_expects_index());

  // An index written, then the status read: the next byte is an index again, not data.
  io.out8(0x3C0, 0x06);
  io.in8(0x3DA);
  io.out8(0x3C0, 0x34);  // index 14h with PAS set
  EXPECT_EQ(vga->attribute_reg(6), 0x14);
  EXPECT_TRUE(vga->palette_address_source());
  EXPECT_EQ(io.in8(0x3C0), 0x34);
  io.out8(0x3C0, 0x08);
  EXPECT_EQ(vga->attribute_reg(0x14), 0x08);
}

TEST_F(VgaTest, RetraceBitAlternatesOnEveryStatusRead) {
  const uint8_t first = io.in8(0x3DA) & 0x09;
  EXPECT_EQ(first, 0x00);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(io.in8(0x3DA) & 0x09, i % 2 == 1 ? 0x09 : 0x00) << i;
}

TEST_F(VgaTest, DacKeepsSixBitsAutoIncrementsAndReportsItsState) {
  dac(10, 0xFF, 0x41, 0x3F);
  io.out8(0x3C9, 0x80);
  io.out8(0x3C9, 0x01);
  io.out8(0x3C9, 0x02);
  EXPECT_EQ(vga->dac_entry(10), (std::array<uint8_t, 3>{0x3F, 0x01, 0x3F}));
  EXPECT_EQ(vga->dac_entry(11), (std::array<uint8_t, 3>{0x00, 0x01, 0x02}));
  EXPECT_EQ(io.in8(0x3C7), 0);
  EXPECT_EQ(io.in8(0x3C8), 12);

  // The write index wraps from 255 to 0.
  dac(255, 1, 2, 3);
  dac(0, 4, 5, 6);
  io.out8(0x3C8, 255);
  for (uint8_t v : {7, 8, 9, 10, 11, 12}) io.out8(0x3C9, v);
  EXPECT_EQ(vga->dac_entry(255), (std::array<uint8_t, 3>{7, 8, 9}));
  EXPECT_EQ(vga->dac_entry(0), (std::array<uint8_t, 3>{10, 11, 12}));

  io.out8(0x3C7, 255);
  EXPECT_EQ(io.in8(0x3C7), 3);
  std::array<uint8_t, 6> back{};
  for (uint8_t& b : back) b = io.in8(0x3C9);
  EXPECT_EQ(back, (std::array<uint8_t, 6>{7, 8, 9, 10, 11, 12}));
  io.out8(0x3C8, 0);
  EXPECT_EQ(io.in8(0x3C7), 0);

  EXPECT_EQ(io.in8(0x3C6), 0xFF);
  io.out8(0x3C6, 0x0F);
  EXPECT_EQ(io.in8(0x3C6), 0x0F);
}

TEST_F(VgaTest, Mode12hProgramsTheBiosRegisterValues) {
  dac(200, 9, 9, 9);
  gc(5, 0x03);
  io.out8(0x3C0, 0x01);  // leave the flip-flop expecting data, PAS clear
  vga->program_mode(0x12);

  EXPECT_EQ(vga->sequencer_reg(2), 0x0F);
  const uint8_t gc_values[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(vga->graphics_reg(i), gc_values[i]) << i;
  const uint8_t attr_values[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                                 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00};
  for (int i = 0; i < 0x15; ++i) EXPECT_EQ(vga->attribute_reg(i), attr_values[i]) << i;
  EXPECT_TRUE(vga->attribute_expects_index());
  EXPECT_TRUE(vga->palette_address_source());

  struct Colour {
    int index;
    std::array<uint8_t, 3> rgb;
  };
  for (const Colour& c :
       {Colour{0x00, {0, 0, 0}}, Colour{0x01, {0, 0, 42}}, Colour{0x14, {42, 21, 0}},
        Colour{0x07, {42, 42, 42}}, Colour{0x38, {21, 21, 21}}, Colour{0x3C, {63, 21, 21}},
        Colour{0x3F, {63, 63, 63}}, Colour{0x40, {0, 0, 0}}, Colour{200, {0, 0, 0}}}) {
    EXPECT_EQ(vga->dac_entry(c.index), c.rgb) << c.index;
  }
}

TEST_F(VgaTest, RenderGoesThroughPaletteRegistersAndDac) {
  palette(3, 0x2A);
  dac(0x2A, 63, 32, 1);
  // Colour 3 at (9, 2), colour 15 at the last pixel.
  set_planes(2 * 80 + 1, {0x40, 0x40, 0x00, 0x00});
  set_planes(479 * 80 + 79, {0x01, 0x01, 0x01, 0x01});
  vga->render(*frame);
  EXPECT_EQ(pixel(9, 2), 0xFF8204u);
  EXPECT_EQ(pixel(8, 2), 0x000000u);
  EXPECT_EQ(pixel(10, 2), 0x000000u);
  EXPECT_EQ(pixel(639, 479), 0xFFFFFFu);
  EXPECT_EQ(pixel(638, 479), 0x000000u);

  // Colour plane enable drops plane 1, so colour 3 shows as colour 1.
  palette(0x12, 0x01);
  vga->render(*frame);
  EXPECT_EQ(pixel(9, 2), 0x0000AAu);

  // Colour select bits 2-3 give DAC bits 6-7; bits 0-1 count only in the other mode.
  palette(0x12, 0x0F);
  palette(0x14, 0x07);
  dac(0x6A, 0, 63, 0);
  vga->render(*frame);
  EXPECT_EQ(pixel(9, 2), 0x00FF00u);
}

// A window redraws only when this count moved: every path that changes the picture must move
// it, and reading the screen back must not.
TEST_F(VgaTest, PictureChangesMoveWithEveryWriteAndNotWithReads) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> changes{
      {"window write", [&] { write(100, 0xFF); }},
      {"DAC entry", [&] { dac(5, 1, 2, 3); }},
      {"palette register", [&] { palette(2, 0x07); }},
      {"pel mask", [&] { io.out8(0x3C6, 0x0F); }},
      {"direct plane view", [&] { vga->plane(1)[7] = 1; }},
      {"mode set", [&] { vga->program_mode(0x12); }},
      {"display", [&] { vga->set_display(Vga::Display::blank); }},
      {"clear after a write",
       [&] {
         write(3, 1);
         const uint64_t before = vga->picture_changes();
         vga->clear_planes();
         EXPECT_GT(vga->picture_changes(), before);
       }},
  };
  for (const Case& c : changes) {
    const uint64_t before = vga->picture_changes();
    c.act();
    EXPECT_GT(vga->picture_changes(), before) << c.what;
  }
  const uint64_t still = vga->picture_changes();
  read(100);
  io.in8(0x3DA);
  vga->render(*frame);
  std::as_const(*vga).plane(0);
  EXPECT_EQ(vga->picture_changes(), still);
}

TEST_F(VgaTest, RenderRoundsSixBitComponents) {
  struct Case {
    uint8_t v;
    uint32_t shown;
  };
  const Case cases[] = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  for (int i = 0; i < 7; ++i) {
    const int colour = i + 1;
    palette(colour, static_cast<uint8_t>(colour));
    dac(static_cast<uint8_t>(colour), cases[i].v, cases[i].v, 0);
    set_planes(static_cast<uint32_t>(i), {static_cast<uint8_t>(colour & 1 ? 0xFF : 0),
                                          static_cast<uint8_t>(colour & 2 ? 0xFF : 0),
                                          static_cast<uint8_t>(colour & 4 ? 0xFF : 0), 0x00});
  }
  vga->render(*frame);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(pixel(i * 8 + 3, 0), cases[i].shown << 16 | cases[i].shown << 8) << int{cases[i].v};
  }
}

TEST_F(VgaTest, RenderIsBlackInTextModeAndWhilePaletteSourceIsClear) {
  set_planes(0, {0xFF, 0xFF, 0xFF, 0xFF});
  vga->render(*frame);
  ASSERT_EQ(pixel(0, 0), 0xFFFFFFu);

  io.in8(0x3DA);
  io.out8(0x3C0, 0x00);  // PAS clear: the palette belongs to the CPU, the screen is black
  frame->pixels.fill(0x123456);
  vga->render(*frame);
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(639, 479), 0u);

  io.in8(0x3DA);
  io.out8(0x3C0, 0x20);
  ASSERT_TRUE(vga->palette_address_source());
  vga->set_display(Vga::Display::blank);
  frame->pixels.fill(0x123456);
  vga->render(*frame);
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(320, 240), 0u);
}

TEST_F(VgaTest, ClearPlanesZeroesEveryPlane) {
  for (int k = 0; k < 4; ++k) {
    vga->plane(k).fill(0x5A);
  }
  vga->clear_planes();
  for (int k = 0; k < 4; ++k) {
    for (uint32_t offset : {0u, 38399u, 0xFFFFu}) EXPECT_EQ(vga->plane(k)[offset], 0) << k;
  }
}

// Each write path must count, or a later clear (of a mode set, of a restart) would skip planes
// that hold pixels.
TEST_F(VgaTest, EveryWritePathIsClearedByAClearAndARestart) {
  vga->keep_start_state();
  const struct {
    const char* what;
    bool restart;  // else the clear of a mode set
  } clears[] = {{"clear", false}, {"restart", true}};
  for (const auto& clear : clears) {
    SCOPED_TRACE(clear.what);
    for (int path = 0; path < 2; ++path) {
      if (path == 0) {
        map_mask(0x0F);
        gc(8, 0xFF);
        write(100, 0xC3);  // through the window, all four planes
      } else {
        vga->plane(3)[200] = 0x3C;
      }
      clear.restart ? vga->restart() : vga->clear_planes();
      EXPECT_EQ(planes_at(100), (Planes{0, 0, 0, 0})) << path;
      EXPECT_EQ(planes_at(200), (Planes{0, 0, 0, 0})) << path;
    }
  }
}

TEST_F(VgaTest, RestartBringsBackTheKeptRegisters) {
  palette(3, 0x15);
  vga->keep_start_state();
  const uint8_t kept_mask = vga->sequencer_reg(2);
  const auto kept_dac = vga->dac_entry(7);
  const bool kept_flip_flop = vga->attribute_expects_index();
  map_mask(0x01);
  gc(5, 0x03);
  io.out8(0x3C8, 7);
  for (uint8_t c : {10, 20, 30}) io.out8(0x3C9, c);
  io.in8(0x3DA);
  io.out8(0x3C0, 0x05);  // leaves the flip-flop expecting data
  vga->set_display(Vga::Display::blank);
  vga->restart();
  EXPECT_EQ(vga->sequencer_reg(2), kept_mask);
  EXPECT_EQ(vga->graphics_reg(5), 0x00);
  EXPECT_EQ(vga->dac_entry(7), kept_dac);
  EXPECT_EQ(vga->attribute_reg(3), 0x15);
  EXPECT_EQ(vga->attribute_expects_index(), kept_flip_flop);
  EXPECT_EQ(vga->display(), Vga::Display::planar_640x480);
}

TEST_F(VgaTest, NoRestartPointWhilePlanesHoldPixels) {
  write(0, 0xFF);
  EXPECT_THROW(vga->keep_start_state(), std::logic_error);
}

// The window's fast paths must leave planes, latches, registers and the change count exactly as
// the same accesses one by one (and a block read must read what they read), in every register
// state: random states, half of them the plain states that each path takes (write mode 0, or 3
// as glyphs are drawn, for blocks and rectangles; write mode 2 with function replace for the
// read-then-write of a pixel copy; read mode 0 for a block read), with the latches loaded by a
// read first. Rectangles come with gaps, overlapping rows, repeated
// source rows and rows that wrap the window's offsets.
enum class WindowPath { block, rect, rewrite_each, read_block };

TEST(VgaBlockWrite, LeavesWhatTheBytesOneByOneLeave) {
  uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  auto byte = [&next] { return static_cast<uint8_t>(next()); };
  for (const WindowPath path :
       {WindowPath::block, WindowPath::rect, WindowPath::rewrite_each, WindowPath::read_block}) {
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE(round);
      SCOPED_TRACE(static_cast<int>(path));
      std::unique_ptr<Memory> memory[2] = {std::make_unique<Memory>(), std::make_unique<Memory>()};
      IoBus io[2];
      std::unique_ptr<Vga> vga[2] = {std::make_unique<Vga>(), std::make_unique<Vga>()};
      const bool plain = next() % 2 == 0;
      const bool copy = path == WindowPath::rewrite_each;
      // A block read takes read mode 0, whatever the write mode.
      const bool read = path == WindowPath::read_block;
      const uint8_t plain_mode = copy ? 2 : read ? byte() & 3 : next() % 2 == 0 ? 0 : 3;
      // A pixel copy may rotate: write mode 2 takes no rotation.
      const uint8_t plain_function = copy ? byte() & 0x07 : 0;
      const std::array<uint8_t, 9> gc{
          byte(),
          byte(),
          byte(),
          plain ? plain_function : byte(),
          byte(),
          static_cast<uint8_t>(plain ? (byte() & (read ? 0xF4 : 0xFC)) | plain_mode : byte()),
          0x05,
          byte(),
          plain && !copy ? uint8_t{0xFF} : byte()};
      // Most often one plane, as a decoder writes; also none or several.
      const uint8_t map_mask = next() % 3 != 0 ? static_cast<uint8_t>(1 << (next() % 4)) : byte();
      const auto offset = static_cast<uint16_t>(next() % Vga::plane_size);
      const uint32_t length = next() % 2 == 0 ? static_cast<uint32_t>(next() % 200)
                                              : static_cast<uint32_t>(next() % 0x3000);
      const auto width = static_cast<uint32_t>(1 + next() % 100);
      const uint32_t strides[] = {80, width, width / 2, static_cast<uint32_t>(next() % 300)};
      const RectShape shape{.width = width,
                            .rows = static_cast<uint32_t>(1 + next() % 40),
                            .stride = strides[next() % 4],
                            .source_stride = next() % 4 == 0 ? 0 : width};
      const auto each_stride = static_cast<uint16_t>(next() % 4 == 0 ? 0 : 1 + next() % 4);
      std::vector<uint8_t> data(path == WindowPath::rect ? shape.source_size() : length);
      for (uint8_t& b : data) b = byte();
      std::array<std::vector<uint8_t>, 4> before;
      for (auto& p : before) {
        p.resize(Vga::plane_size);
        for (uint8_t& b : p) b = byte();
      }
      const auto latch_at = static_cast<uint16_t>(next());
      for (int i = 0; i < 2; ++i) {
        vga[i]->attach(io[i], *memory[i]);
        vga[i]->program_mode(0x12);
        for (int k = 0; k < 4; ++k)
          std::copy(before[k].begin(), before[k].end(), vga[i]->plane(k).begin());
        for (int r = 0; r < 9; ++r) io[i].out16(0x3CE, static_cast<uint16_t>(r | gc[r] << 8));
        io[i].out16(0x3C4, static_cast<uint16_t>(0x02 | map_mask << 8));
        memory[i]->read8(Vga::window_base + latch_at);
      }
      const uint64_t changes = vga[0]->picture_changes();
      ASSERT_EQ(changes, vga[1]->picture_changes());

      uint64_t written = data.size();
      switch (path) {
        case WindowPath::block: {
          memory[0]->write_block(0xA000, offset, data);
          uint16_t at = offset;
          for (uint8_t b : data) memory[1]->write8(0xA000, at++, b);
          break;
        }
        case WindowPath::rect:
          memory[0]->write_rect(0xA000, offset, shape, data);
          for (uint32_t r = 0; r < shape.rows; ++r) {
            for (uint32_t c = 0; c < shape.width; ++c) {
              memory[1]->write8(0xA000, static_cast<uint16_t>(offset + r * shape.stride + c),
                                data[r * shape.source_stride + c]);
            }
          }
          written = uint64_t{shape.width} * shape.rows;
          break;
        case WindowPath::read_block: {
          std::vector<uint8_t> got(data.size());
          memory[0]->read_block(0xA000, offset, got);
          uint16_t at = offset;
          for (uint8_t& b : data) b = memory[1]->read8(0xA000, at++);
          EXPECT_EQ(got, data);
          written = 0;
          break;
        }
        case WindowPath::rewrite_each: {
          memory[0]->rewrite_each(0xA000, offset, each_stride, data);
          uint16_t at = offset;
          for (uint8_t b : data) {
            memory[1]->read8(0xA000, at);
            memory[1]->write8(0xA000, at, b);
            at = static_cast<uint16_t>(at + each_stride);
          }
          break;
        }
      }

      for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::as_const(*vga[0]).plane(k) == std::as_const(*vga[1]).plane(k))
            << "plane " << k;
        EXPECT_EQ(vga[0]->latch(k), vga[1]->latch(k)) << "latch " << k;
      }
      for (int r = 0; r < 9; ++r) EXPECT_EQ(vga[0]->graphics_reg(r), vga[1]->graphics_reg(r));
      EXPECT_EQ(vga[0]->sequencer_reg(2), vga[1]->sequencer_reg(2));
      EXPECT_EQ(vga[0]->picture_changes(), vga[1]->picture_changes());
      EXPECT_EQ(vga[0]->picture_changes() - changes, written);
    }
  }
}

}  // namespace
}  // namespace velmo::platform
