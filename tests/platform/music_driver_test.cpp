#include "platform/music_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmo::platform {
namespace {

class MusicDriverTest : public ::testing::Test {
 protected:
  MusicDriverTest() { driver.install(interrupts); }

  Memory memory;
  Interrupts interrupts{memory};
  MusicDriver driver;
};

TEST_F(MusicDriverTest, EveryCallReachesTheObserver) {
  std::vector<MusicCall> seen;
  driver.set_observer([&](const MusicCall& c) { seen.push_back(c); });
  EXPECT_EQ(interrupts.get_vector(0xD0), MusicDriver::entry);

  Regs r;
  r.ax = 0x1200;  // function 0, with junk in AH
  r.bx = 0x0100;
  r.es = 0x3000;
  r.ds = 0x4000;
  interrupts.raise(0xD0, r);
  r.ax = 0x0004;
  r.bx = 0x0200;
  r.es = 0x5000;
  interrupts.raise(0xD0, r);

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].function, 0);
  EXPECT_EQ(seen[0].bx, 0x0100);
  EXPECT_EQ(seen[0].es, 0x3000);
  EXPECT_EQ(seen[0].ds, 0x4000);
  EXPECT_EQ(seen[1].function, 4);
  EXPECT_EQ(seen[1].bx, 0x0200);
  EXPECT_EQ(seen[1].es, 0x5000);
  EXPECT_EQ(driver.calls(), 2u);
}

TEST_F(MusicDriverTest, CountsWithoutAnObserver) {
  Regs r;
  r.ax = 0x0001;
  interrupts.raise(0xD0, r);
  EXPECT_EQ(driver.calls(), 1u);
}

TEST_F(MusicDriverTest, TickRaisesD1WithFreshRegisters) {
  struct Counter {
    int ticks = 0;
    bool fresh = true;
  } counter;
  const FarPtr handler{0x0000, 0x5000};
  interrupts.install_routine(
      handler,
      [](void* self, Regs& r) {
        auto& c = *static_cast<Counter*>(self);
        ++c.ticks;
        c.fresh = c.fresh && r.ax == 0 && r.bx == 0 && r.ds == 0 && r.es == 0;
        r.ax = 0xFFFF;  // must not leak into the next tick
      },
      &counter);

  driver.timer_tick(interrupts);  // nothing hooked yet: the default IRET
  interrupts.set_vector(0xD1, handler);
  for (int i = 0; i < 3; ++i) driver.timer_tick(interrupts);
  EXPECT_EQ(counter.ticks, 3);
  EXPECT_TRUE(counter.fresh);
  EXPECT_EQ(driver.calls(), 0u);

  interrupts.set_vector(0xD1, Interrupts::default_handler);
  driver.timer_tick(interrupts);
  EXPECT_EQ(counter.ticks, 3);
}

}  // namespace
}  // namespace velmo::platform
