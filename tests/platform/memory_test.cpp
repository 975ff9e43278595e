#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

TEST(MemoryRestart, NeedsAKeptState) {
  Memory m;
  EXPECT_THROW(m.restart(), std::logic_error);
}

}  // namespace
}  // namespace velmo::platform
