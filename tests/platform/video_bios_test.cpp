#include "platform/video_bios.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/font_source.h"
#include "host/host.h"
#include "platform/interrupts.h"
#include "platform/io_bus.h"
#include "platform/memory.h"
#include "platform/regs.h"
#include "platform/vga.h"

namespace velmo::platform {
namespace {

// A font whose pattern bytes tell which code and which byte they are.
class FakeFont : public host::FontSource {
 public:
  bool glyph(uint16_t code, int width, int height, std::span<uint8_t> out) override {
    calls.push_back({code, width, height, out.size()});
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>((code & 0xFF) + i);
    return has_glyphs;
  }
  struct Call {
    uint16_t code;
    int width;
    int height;
    size_t size;
  };
  std::vector<Call> calls;
  bool has_glyphs = true;
};

class VideoBiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vga->attach(io, *memory);
    bios.install(interrupts, 0x03);
  }

  Regs int10(uint16_t ax, Regs r = {}) {
    r.ax = ax;
    interrupts.raise(0x10, r);
    return r;
  }
  uint8_t bda(uint16_t offset) { return memory->read8(0x0040, offset); }
  void scribble_planes() {
    for (int k = 0; k < 4; ++k) vga->plane(k)[0x100 * k + 7] = 0xA5;
  }
  bool planes_scribbled() const {
    for (int k = 0; k < 4; ++k) {
      if (vga->plane(k)[0x100 * k + 7] != 0xA5) return false;
    }
    return true;
  }

  std::unique_ptr<Memory> memory = std::make_unique<Memory>();
  IoBus io;
  Interrupts interrupts{*memory};
  std::unique_ptr<Vga> vga = std::make_unique<Vga>();
  VideoBios bios{*memory, *vga};
};

TEST_F(VideoBiosTest, InstallHooksInt10AndRecordsTheStartModeWithoutClearing) {
  EXPECT_EQ(interrupts.get_vector(0x10), VideoBios::entry);
  EXPECT_EQ(bios.current_mode(), 0x03);
  EXPECT_EQ(bda(0x49), 0x03);
  EXPECT_EQ(memory->read16(0x0040, 0x4A), 80);
  EXPECT_EQ(vga->display(), Vga::Display::blank);

  // Started in the graphics mode: registers programmed, but the picture DOS left stays.
  scribble_planes();
  vga->port_out(0x3CE, 5);
  vga->port_out(0x3CF, 0x03);
  bios.install(interrupts, 0x12);
  EXPECT_EQ(bios.current_mode(), 0x12);
  EXPECT_EQ(vga->display(), Vga::Display::planar_640x480);
  EXPECT_EQ(vga->graphics_reg(5), 0x00);
  EXPECT_TRUE(planes_scribbled());
}

TEST_F(VideoBiosTest, SetModeStoresModeProgramsVgaAndClearsOnlyForGraphics) {
  struct Case {
    uint8_t al;
    uint8_t mode;
    Vga::Display display;
    bool cleared;
  };
  for (const Case& c : {Case{0x12, 0x12, Vga::Display::planar_640x480, true},
                        Case{0x92, 0x12, Vga::Display::planar_640x480, false},
                        Case{0x03, 0x03, Vga::Display::blank, false},
                        Case{0x83, 0x03, Vga::Display::blank, false}}) {
    SCOPED_TRACE(int{c.al});
    scribble_planes();
    memory->write16(0x0040, 0x4A, 0);
    vga->port_out(0x3C4, 2);
    vga->port_out(0x3C5, 0x01);
    int10(static_cast<uint16_t>(c.al));
    EXPECT_EQ(bda(0x49), c.mode);
    EXPECT_EQ(memory->read16(0x0040, 0x4A), 80);
    EXPECT_EQ(vga->display(), c.display);
    EXPECT_EQ(vga->sequencer_reg(2), c.mode == 0x12 ? 0x0F : 0x03);
    EXPECT_EQ(planes_scribbled(), !c.cleared);
    if (c.cleared) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(vga->plane(k)[0x100 * k + 7], 0) << k;
    }
  }
}

TEST_F(VideoBiosTest, GetModeReadsTheBiosDataArea) {
  int10(0x0012);
  Regs in;
  in.bx = 0x0500;
  Regs r = int10(0x0F00, in);
  EXPECT_EQ(r.al(), 0x12);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);

  // Nothing is kept beside the data area: a program that pokes it sees its own value back.
  memory->write8(0x0040, 0x49, 0x07);
  EXPECT_EQ(int10(0x0F00).al(), 0x07);
  EXPECT_EQ(bios.current_mode(), 0x07);
}

TEST_F(VideoBiosTest, Mode12hShowsWhatIsDrawnThroughTheWindow) {
  int10(0x0012);
  // Write mode 2, colour 12 (bright red) in the leftmost pixel only.
  io.out16(0x3CE, 0x0205);
  io.out16(0x3CE, 0x8008);
  memory->read8(Vga::window_base);
  memory->write8(Vga::window_base, 0x0C);
  auto frame = std::make_unique<host::Frame>();
  vga->render(*frame);
  EXPECT_EQ(frame->pixels[0], 0xFF5555u);
  EXPECT_EQ(frame->pixels[1], 0x000000u);

  int10(0x0003);
  vga->render(*frame);
  EXPECT_EQ(frame->pixels[0], 0x000000u);
}

class FontServiceTest : public VideoBiosTest {
 protected:
  static constexpr uint16_t buffer_segment = 0x2000;
  static constexpr uint16_t buffer_offset = 0x0010;

  Regs font_call(uint16_t code, uint8_t width, uint8_t height) {
    for (uint16_t i = 0; i < 80; ++i) {
      memory->write8(buffer_segment, static_cast<uint16_t>(buffer_offset + i), 0xEE);
    }
    Regs r;
    r.cx = code;
    r.set_dh(width);
    r.set_dl(height);
    r.es = buffer_segment;
    r.si = buffer_offset;
    return int10(0x1800, r);
  }
  uint8_t buffer(int i) {
    return memory->read8(buffer_segment, static_cast<uint16_t>(buffer_offset + i));
  }

  FakeFont font;
};

TEST_F(FontServiceTest, CopiesTheSourcePatternToEsSi) {
  bios.set_font_source(&font);
  struct Case {
    uint16_t code;
    uint8_t width;
    uint8_t height;
    int bytes;
  };
  for (const Case& c :
       {Case{0x8140, 16, 16, 32}, Case{0x0041, 8, 16, 16}, Case{0x889F, 24, 24, 72}}) {
    SCOPED_TRACE(c.code);
    font.calls.clear();
    const Regs r = font_call(c.code, c.width, c.height);
    EXPECT_EQ(r.al(), 0);
    ASSERT_EQ(font.calls.size(), 1u);
    EXPECT_EQ(font.calls[0].code, c.code);
    EXPECT_EQ(font.calls[0].width, c.width);
    EXPECT_EQ(font.calls[0].height, c.height);
    EXPECT_EQ(font.calls[0].size, static_cast<size_t>(c.bytes));
    for (int i = 0; i < c.bytes; ++i) {
      EXPECT_EQ(buffer(i), static_cast<uint8_t>((c.code & 0xFF) + i)) << i;
    }
    EXPECT_EQ(buffer(c.bytes), 0xEE);  // nothing past the pattern
  }
}

TEST_F(FontServiceTest, GivesABlankPatternWithoutSourceOrGlyph) {
  Regs r = font_call(0x8140, 16, 16);
  EXPECT_EQ(r.al(), 0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(buffer(i), 0) << i;
  EXPECT_EQ(buffer(32), 0xEE);

  // A source that scribbles into the pattern but has no glyph still yields a blank one.
  font.has_glyphs = false;
  bios.set_font_source(&font);
  r = font_call(0x8141, 8, 16);
  EXPECT_EQ(r.al(), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer(i), 0) << i;
  EXPECT_EQ(buffer(16), 0xEE);
}

}  // namespace
}  // namespace velmo::platform
