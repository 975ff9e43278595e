#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace velmo::platform {
namespace {

// A window that records what reaches it; a restart must leave the device alone.
struct Device : MemoryWindow {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x1000, 0);
  uint8_t window_read(uint32_t offset) override { return bytes[offset]; }
  void window_write(uint32_t offset, uint8_t value) override { bytes[offset] = value; }
};

std::vector<uint8_t> whole(Memory& m) {
  std::vector<uint8_t> out(Memory::size);
  for (uint32_t a = 0; a < Memory::size; ++a) out[a] = m.read8(a);
  return out;
}

TEST(MemoryRestart, PutsBackEveryByteWrittenSinceTheKeptState) {
  const struct {
    const char* what;
    std::function<void(Memory&, uint8_t*)> write;
  } cases[] = {
      {"one byte", [](Memory& m, uint8_t*) { m.write8(0x12345, 0x77); }},
      {"the first and last bytes of a page",
       [](Memory& m, uint8_t*) {
         m.write8(0x23000, 1);
         m.write8(0x23FFF, 2);
       }},
      {"a word across a page boundary",
       [](Memory& m, uint8_t*) { m.write16(0x3000, 0x0FFF, 0xBEEF); }},
      {"a block across pages",
       [](Memory& m, uint8_t*) {
         m.write_block(0x4000, 0x0FF0, std::vector<uint8_t>(0x2000, 0x5A));
       }},
      {"the top of conventional memory", [](Memory& m, uint8_t*) { m.write8(0x9FFFF, 9); }},
      {"plain RAM above the windows", [](Memory& m, uint8_t*) { m.write8(0xF8000, 3); }},
      {"a wrapped address", [](Memory& m, uint8_t*) { m.write8(0xFFFF, 0x0010, 4); }},
      {"a segment written without the bus",
       [](Memory&, uint8_t* direct) {
         direct[0] = 0x11;
         direct[0xFFFF] = 0x22;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Memory m;
    Device device;
    m.map_window(0xC0000, 0x1000, &device);
    uint8_t* direct = m.ram_segment(0x1000);
    // Something other than zeros, so that a restart to blank memory would show.
    m.write8(0x12345, 0x42);
    direct[0x100] = 0x43;
    m.write8(0x23FFF, 0x44);
    m.keep_start_state();
    const std::vector<uint8_t> kept = whole(m);

    c.write(m, direct);
    ASSERT_NE(whole(m), kept);
    m.restart();
    EXPECT_EQ(whole(m), kept);
    // And again: the pages written after a restart are tracked as well.
    c.write(m, direct);
    m.restart();
    EXPECT_EQ(whole(m), kept);
  }
}

// A range is plain RAM when no window claims any byte of it, at either edge.
TEST(MemoryWindows, PlainRamIsWhatNoWindowClaims) {
  Memory m;
  Device device;
  m.map_window(0xC0000, 0x1000, &device);
  EXPECT_TRUE(m.plain_ram(0xB0000, 0x10000));
  EXPECT_FALSE(m.plain_ram(0xB0000, 0x10001));
  EXPECT_FALSE(m.plain_ram(0xC0FFF, 0x10));
  EXPECT_TRUE(m.plain_ram(0xC1000, 0x10));
  EXPECT_FALSE(m.plain_ram(0x00000, 0x100000));
}

TEST(MemoryRestart, NeedsAKeptState) {
  Memory m;
  EXPECT_THROW(m.restart(), std::logic_error);
}

// A block write must leave memory, the devices and the pages a restart copies back exactly as
// the same bytes written one by one: in plain RAM, in a window, across a window's edge, where
// windows overlap, and where the offset wraps its segment or the address wraps 1 MiB.
// The block, rectangle and read-then-write paths, each against the same bytes one by one.
enum class Path { block, rect, rewrite_each, read_block };

// Bytes of `in` written by `path` at segment:offset (or as many read), and the same accesses
// one by one.
void access_both_ways(Path path, Memory& fast, Memory& slow, uint16_t segment, uint16_t offset,
                      std::span<const uint8_t> in) {
  // A rectangle of four rows with a gap of three bytes between them, or every second byte.
  const auto width = static_cast<uint32_t>(in.size() / 4);
  const RectShape shape{.width = width, .rows = 4, .stride = width + 3, .source_stride = width};
  switch (path) {
    case Path::block:
      fast.write_block(segment, offset, in);
      for (uint8_t b : in) slow.write8(segment, offset++, b);
      break;
    case Path::rect:
      fast.write_rect(segment, offset, shape, in);
      for (uint32_t r = 0; r < shape.rows; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
          slow.write8(segment, static_cast<uint16_t>(offset + r * shape.stride + c),
                      in[r * shape.source_stride + c]);
        }
      }
      break;
    case Path::read_block: {
      // Something to read everywhere, the windows' bytes included.
      for (uint32_t a = 0; a < Memory::size; ++a) {
        fast.write8(a, static_cast<uint8_t>(a * 7 + (a >> 12)));
        slow.write8(a, static_cast<uint8_t>(a * 7 + (a >> 12)));
      }
      std::vector<uint8_t> got(in.size());
      fast.read_block(segment, offset, got);
      std::vector<uint8_t> want;
      for (size_t i = 0; i < in.size(); ++i) want.push_back(slow.read8(segment, offset++));
      EXPECT_EQ(got, want);
      break;
    }
    case Path::rewrite_each:
      fast.rewrite_each(segment, offset, 2, in);
      for (uint8_t b : in) {
        slow.read8(segment, offset);
        slow.write8(segment, offset, b);
        offset = static_cast<uint16_t>(offset + 2);
      }
      break;
  }
}

TEST(MemoryBlockWrite, LeavesWhatTheBytesOneByOneLeave) {
  const struct {
    const char* what;
    uint16_t segment;
    uint16_t offset;
    uint32_t length;
  } cases[] = {
      {"inside one page", 0x1234, 0x0010, 100},
      {"across several pages", 0x2FF0, 0x0000, 0x3001},
      {"ending at the top of conventional memory", 0x9000, 0xFF00, 0x100},
      {"running from RAM into a window", 0x9FF0, 0x0000, 0x200},
      {"inside a window", 0xC000, 0x0100, 0x200},
      {"past a window's end", 0xC000, 0x0F00, 0x200},
      {"inside two overlapping windows", 0xC080, 0x0000, 0x100},
      {"wrapping its segment", 0x5000, 0xFF80, 0x100},
      {"wrapping the address space", 0xFFFF, 0x0000, 0x20},
      {"plain RAM above the windows", 0xF800, 0x0000, 0x1800},
      {"nothing", 0x3000, 0x0000, 0},
  };
  std::vector<uint8_t> data(0x4000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  for (const Path path : {Path::block, Path::rect, Path::rewrite_each, Path::read_block}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(static_cast<int>(path));
      const std::span<const uint8_t> in(data.data(), c.length);
      std::unique_ptr<Memory> memory[2] = {std::make_unique<Memory>(), std::make_unique<Memory>()};
      Device low[2], high[2];
      for (int i = 0; i < 2; ++i) {
        // The second window lies partly under the first, which serves the shared bytes.
        memory[i]->map_window(0xC0000, 0x1000, &low[i]);
        memory[i]->map_window(0xC0800, 0x1000, &high[i]);
        memory[i]->keep_start_state();
      }
      access_both_ways(path, *memory[0], *memory[1], c.segment, c.offset, in);

      EXPECT_EQ(whole(*memory[0]), whole(*memory[1]));
      EXPECT_EQ(low[0].bytes, low[1].bytes);
      EXPECT_EQ(high[0].bytes, high[1].bytes);
      // Every page written is marked: a restart brings back the blank memory.
      memory[0]->restart();
      memory[1]->restart();
      EXPECT_EQ(whole(*memory[0]), whole(*memory[1]));
      const std::vector<uint8_t> blank(Memory::size, 0);
      auto restored = whole(*memory[0]);
      for (uint32_t a = 0xC0000; a < 0xC1800; ++a) restored[a] = 0;  // the devices keep theirs
      EXPECT_EQ(restored, blank);
    }
  }
}

}  // namespace
}  // namespace velmo::platform
