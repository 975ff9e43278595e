#include "platform/ems_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmo::platform {
namespace {

constexpr uint16_t frame = 0xD000;

class EmsTest : public ::testing::Test {
 protected:
  void start(EmsConfig config) {
    if (ems) memory.unmap_window(ems.get());
    ems = std::make_unique<EmsManager>(config);
    ems->install(memory, interrupts);
  }
  void start() { start(EmsConfig{}); }

  Regs int67(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = static_cast<uint16_t>((ah << 8) | al);
    r.bx = bx;
    r.dx = dx;
    interrupts.raise(0x67, r);
    return r;
  }
  uint16_t allocate(uint16_t pages) {
    const Regs r = int67(0x43, 0, pages);
    EXPECT_EQ(r.ah(), 0);
    return r.dx;
  }
  uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle) {
    return int67(0x44, physical, logical, handle).ah();
  }
  uint16_t free_pages() { return int67(0x42).bx; }
  // The name at offset 10 of the segment that INT 67h points into: how programs detect EMS.
  std::string device_name() {
    const uint16_t seg = interrupts.get_vector(0x67).segment;
    std::string name;
    for (uint16_t i = 0; i < 8; ++i) name.push_back(static_cast<char>(memory.read8(seg, 10 + i)));
    return name;
  }

  Memory memory;
  Interrupts interrupts{memory};
  std::unique_ptr<EmsManager> ems;
};

TEST_F(EmsTest, InstalledManagerIsDetectable) {
  start();
  EXPECT_EQ(interrupts.get_vector(0x67), EmsManager::entry);
  EXPECT_EQ(device_name(), "EMMXXXX0");
  EXPECT_EQ(int67(0x40).ah(), 0);
}

TEST_F(EmsTest, AbsentManagerLeavesNoTrace) {
  EmsConfig config;
  config.present = false;
  start(config);
  EXPECT_EQ(interrupts.get_vector(0x67), Interrupts::default_handler);
  EXPECT_NE(device_name(), "EMMXXXX0");
  // The bare IRET answers nothing, and the frame area is plain memory.
  EXPECT_EQ(int67(0x40).ax, 0x4000);
  memory.write8(frame, 0x10, 0x5A);
  EXPECT_EQ(memory.read8(frame, 0x10), 0x5A);
}

TEST_F(EmsTest, FrameSegmentAndPageCounts) {
  EmsConfig config;
  config.frame_segment = 0xE000;
  config.total_pages = 24;
  config.free_pages = 10;
  start(config);
  EXPECT_EQ(int67(0x41).bx, 0xE000);
  Regs r = int67(0x42);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.bx, 10);
  EXPECT_EQ(r.dx, 24);

  const uint16_t a = allocate(4);
  const uint16_t b = allocate(6);
  EXPECT_NE(a, b);
  EXPECT_EQ(free_pages(), 0);
  EXPECT_EQ(ems->allocated_pages(), 10);
  EXPECT_EQ(ems->open_handles(), 2);
}

TEST_F(EmsTest, AllocationFailures) {
  EmsConfig config;
  config.total_pages = 8;
  config.free_pages = 3;
  start(config);
  const struct {
    uint16_t pages;
    uint8_t status;
  } cases[] = {{9, 0x87}, {0xFFFF, 0x87}, {8, 0x88}, {4, 0x88}, {0, 0x89}};
  for (const auto& c : cases) {
    const Regs r = int67(0x43, 0, c.pages);
    EXPECT_EQ(r.ah(), c.status) << c.pages;
  }
  EXPECT_EQ(ems->open_handles(), 0);
  EXPECT_EQ(free_pages(), 3);
  allocate(3);
  EXPECT_EQ(int67(0x43, 0, 1).ah(), 0x88);
}

TEST_F(EmsTest, FrameShowsTheMappedLogicalPages) {
  start();
  const uint16_t h = allocate(3);
  const uint16_t other = allocate(1);
  ASSERT_EQ(map(0, 0, h), 0);
  ASSERT_EQ(map(1, 2, h), 0);
  ASSERT_EQ(map(2, 0, other), 0);
  memory.write8(frame, 0x0000, 0x11);
  memory.write8(frame, 0x7FFF, 0x22);  // last byte of physical page 1
  memory.write8(frame, 0x8000, 0x33);
  EXPECT_EQ(ems->mapping(1), std::make_pair(int{h}, 2));

  // Contents belong to the logical page and follow it to another physical page.
  ASSERT_EQ(map(3, 2, h), 0);
  ASSERT_EQ(map(1, 1, h), 0);
  EXPECT_EQ(memory.read8(frame, 0xFFFF), 0x22);
  EXPECT_EQ(memory.read8(frame, 0x7FFF), 0x00);
  EXPECT_EQ(memory.read8(frame, 0x0000), 0x11);
  EXPECT_EQ(memory.read8(frame, 0x8000), 0x33);

  // The same logical page in two physical pages is one page of storage.
  ASSERT_EQ(map(2, 0, h), 0);
  memory.write8(frame, 0x8001, 0x44);
  EXPECT_EQ(memory.read8(frame, 0x0001), 0x44);

  // Unmapped: reads FFh, writes go nowhere.
  ASSERT_EQ(map(3, 0xFFFF, h), 0);
  EXPECT_EQ(ems->mapping(3).first, -1);
  memory.write8(frame, 0xC000, 0x55);
  EXPECT_EQ(memory.read8(frame, 0xC000), 0xFF);
  ASSERT_EQ(map(3, 2, h), 0);
  EXPECT_EQ(memory.read8(frame, 0xC000), 0x00);
  EXPECT_EQ(memory.read8(frame, 0xFFFF), 0x22);
}

TEST_F(EmsTest, FreshManagerFrameIsUnmapped) {
  start();
  for (uint32_t offset : {0x0000u, 0x3FFFu, 0x4000u, 0xFFFFu}) {
    EXPECT_EQ(memory.read8(frame, static_cast<uint16_t>(offset)), 0xFF);
  }
  EXPECT_EQ(ems->window_read(0x10000), 0xFF);  // past the frame
}

TEST_F(EmsTest, MappingFailures) {
  EmsConfig config;
  config.refuse_physical_page = 3;
  start(config);
  const uint16_t h = allocate(2);
  const struct {
    uint8_t physical;
    uint16_t logical;
    uint16_t handle;
    uint8_t status;
  } cases[] = {
      {4, 0, h, 0x8B},
      {0xFF, 0, h, 0x8B},
      {3, 0, h, 0x8B},
      {0, 0, 0, 0x83},
      {0, 0, static_cast<uint16_t>(h + 1), 0x83},
      {0, 0, 0xFFFF, 0x83},
      {0, 2, h, 0x8A},
      {0, 0x7FFF, h, 0x8A},
      {2, 1, h, 0x00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map(c.physical, c.logical, c.handle), c.status)
        << int{c.physical} << " " << c.logical << " " << c.handle;
  }
  EXPECT_EQ(ems->mapping(0).first, -1);
  EXPECT_EQ(ems->mapping(3).first, -1);
  EXPECT_EQ(ems->mapping(2), std::make_pair(int{h}, 1));
}

TEST_F(EmsTest, DeallocateFreesAndUnmaps) {
  start();
  const uint16_t h = allocate(5);
  const uint16_t keep = allocate(1);
  ASSERT_EQ(map(0, 4, h), 0);
  ASSERT_EQ(map(1, 0, keep), 0);
  memory.write8(frame, 0x0000, 0x77);
  memory.write8(frame, 0x4000, 0x88);

  EXPECT_EQ(int67(0x45, 0, 0, h).ah(), 0);
  EXPECT_EQ(free_pages(), 15);
  EXPECT_EQ(ems->mapping(0).first, -1);
  EXPECT_EQ(memory.read8(frame, 0x0000), 0xFF);
  EXPECT_EQ(memory.read8(frame, 0x4000), 0x88);  // other handles keep their mapping
  EXPECT_EQ(int67(0x45, 0, 0, h).ah(), 0x83);
  EXPECT_EQ(map(0, 0, h), 0x83);
  EXPECT_EQ(int67(0x45, 0, 0, 0).ah(), 0x83);
  EXPECT_EQ(ems->open_handles(), 1);

  // The freed handle number and pages can be had again.
  EXPECT_EQ(allocate(15), h);
  EXPECT_EQ(free_pages(), 0);
}

TEST_F(EmsTest, ForcedStatusSkipsTheWork) {
  for (uint8_t fn = 0x40; fn <= 0x45; ++fn) {
    SCOPED_TRACE(int{fn});
    EmsConfig config;
    config.forced_status[fn - 0x40u] = 0x80;
    start(config);
    const uint16_t h = fn == 0x43 ? 0 : allocate(2);
    if (fn != 0x43 && fn != 0x44) {
      ASSERT_EQ(map(0, 1, h), 0);
    }
    const Regs r = int67(fn, 0, fn == 0x44 ? 0 : 1, h);
    EXPECT_EQ(r.ah(), 0x80);
    EXPECT_EQ(r.bx, fn == 0x44 ? 0 : 1);  // 41h and 42h left BX alone
    EXPECT_EQ(r.dx, h);                   // 42h and 43h left DX alone
    EXPECT_EQ(ems->open_handles(), fn == 0x43 ? 0 : 1);
    EXPECT_EQ(ems->mapping(0).first, fn == 0x44 || fn == 0x43 ? -1 : int{h});
  }
}

TEST_F(EmsTest, OtherFunctionsAreUnknown) {
  start();
  for (uint8_t fn : {0x00, 0x3F, 0x46, 0x4B, 0xDE}) EXPECT_EQ(int67(fn).ah(), 0x84) << int{fn};
}

TEST_F(EmsTest, HandlesRunOut) {
  EmsConfig config;
  config.total_pages = 300;
  config.free_pages = 300;
  start(config);
  int handles = 0;
  Regs r;
  for (;;) {
    r = int67(0x43, 0, 1);
    if (r.ah() != 0) break;
    ++handles;
  }
  EXPECT_EQ(r.ah(), 0x85);
  EXPECT_EQ(handles, 254);
}

// A restart gives back what was allocated and mapped since the kept state, and the pages that
// were written read as zeros again when they are taken once more; a handle kept open at the
// kept state stays open with its pages.
TEST_F(EmsTest, RestartReturnsToTheKeptHandlesAndBlankPages) {
  EmsConfig config;
  config.total_pages = 8;
  config.free_pages = 8;
  start(config);
  const uint16_t kept = allocate(2);
  ems->keep_start_state();

  const uint16_t taken = allocate(4);
  for (uint8_t p = 0; p < 4; ++p) ASSERT_EQ(map(p, p, taken), 0);
  for (uint16_t offset : {0x0000, 0x3FFF, 0x8000, 0xFFFF}) memory.write8(frame, offset, 0x6B);
  ASSERT_EQ(map(0, 1, kept), 0);
  memory.write8(frame, 0x0010, 0x6C);
  ems->restart();

  EXPECT_EQ(ems->allocated_pages(), 2);
  EXPECT_EQ(ems->open_handles(), 1);
  EXPECT_EQ(free_pages(), 6);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(ems->mapping(p).first, -1) << p;
  const uint16_t again = allocate(6);
  for (uint8_t p = 0; p < 4; ++p) ASSERT_EQ(map(p, p, again), 0);
  for (uint16_t offset : {0x0000, 0x3FFF, 0x8000, 0xFFFF}) {
    EXPECT_EQ(memory.read8(frame, offset), 0) << offset;
  }
  ASSERT_EQ(map(0, 1, kept), 0);
  EXPECT_EQ(memory.read8(frame, 0x0010), 0);
}

}  // namespace
}  // namespace velmo::platform
