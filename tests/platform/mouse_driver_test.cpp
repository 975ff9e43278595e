#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {

struct MouseDriverTest : ::testing::Test {
  MouseDriverTest() { mouse.install(interrupts, memory); }

  Regs call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    interrupts.raise(0x33, r);
    return r;
  }

  Memory memory;
  Interrupts interrupts{memory};
  MouseDriver mouse;
};

TEST_F(MouseDriverTest, InstallPointsTheVectorAtTheDriver) {
  EXPECT_EQ(interrupts.get_vector(0x33), MouseDriver::entry);
}

TEST_F(MouseDriverTest, ResetRestoresCentreAndFullLimitsButNotButtons) {
  call(0x0007, 100, 200);
  call(0x0008, 50, 60);
  call(0x0001);
  mouse.set_button(1, true);

  const Regs r = call(0x0000);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(mouse.x(), 320);
  EXPECT_EQ(mouse.y(), 240);
  EXPECT_EQ(mouse.min_x(), 0);
  EXPECT_EQ(mouse.max_x(), 639);
  EXPECT_EQ(mouse.min_y(), 0);
  EXPECT_EQ(mouse.max_y(), 479);
  EXPECT_LT(mouse.cursor_level(), 0);
  EXPECT_EQ(call(0x0003).bx, 2) << "the right button is still held";
}

TEST_F(MouseDriverTest, Function3ReportsButtonsAndPosition) {
  mouse.move_to(17, 400);
  struct Case {
    bool left, right;
    uint16_t bits;
  };
  for (const Case& c :
       {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
    mouse.set_button(0, c.left);
    mouse.set_button(1, c.right);
    const Regs r = call(0x0003);
    EXPECT_EQ(r.bx, c.bits);
    EXPECT_EQ(r.cx, 17);
    EXPECT_EQ(r.dx, 400);
  }
}

TEST_F(MouseDriverTest, PositionIsClampedToTheLimits) {
  struct Case {
    uint16_t cx, dx;
    int x, y;
  };
  const Case cases[] = {
      {100, 200, 100, 200},  {700, 0xFFFB, 639, 0},  // FFFBh is -5
      {0xFFFF, 480, 0, 479}, {639, 479, 639, 479},  {0x8000, 0x7FFF, 0, 479},
  };
  for (const Case& c : cases) {
    call(0x0004, c.cx, c.dx);
    EXPECT_EQ(mouse.x(), c.x) << c.cx;
    EXPECT_EQ(mouse.y(), c.y) << c.dx;
    mouse.move_to(static_cast<int16_t>(c.cx), static_cast<int16_t>(c.dx));
    EXPECT_EQ(mouse.x(), c.x) << "host " << c.cx;
    EXPECT_EQ(mouse.y(), c.y) << "host " << c.dx;
  }
}

TEST_F(MouseDriverTest, LimitsClampThePositionAndAreSwappedWhenReversed) {
  call(0x0007, 100, 200);  // 320 lies right of the new range
  EXPECT_EQ(mouse.x(), 200);
  call(0x0008, 300, 250);  // reversed: 250..300, and 240 lies above it
  EXPECT_EQ(mouse.min_y(), 250);
  EXPECT_EQ(mouse.max_y(), 300);
  EXPECT_EQ(mouse.y(), 250);

  call(0x0007, 600, 400);
  EXPECT_EQ(mouse.min_x(), 400);
  EXPECT_EQ(mouse.max_x(), 600);
  EXPECT_EQ(mouse.x(), 400);

  mouse.move_to(0, 1000);
  EXPECT_EQ(mouse.x(), 400);
  EXPECT_EQ(mouse.y(), 300);
  call(0x0004, 500, 260);
  EXPECT_EQ(mouse.x(), 500);
  EXPECT_EQ(mouse.y(), 260);
}

TEST_F(MouseDriverTest, CursorShowAndHideAreCounted) {
  call(0x0000);
  call(0x0002);
  EXPECT_EQ(mouse.cursor_level(), -2);
  call(0x0001);
  call(0x0001);
  EXPECT_EQ(mouse.cursor_level(), 0);
  call(0x0001);
  EXPECT_EQ(mouse.cursor_level(), 0) << "showing saturates at visible";
  call(0x0002);
  EXPECT_EQ(mouse.cursor_level(), -1);
}

TEST_F(MouseDriverTest, OtherFunctionsChangeNothing) {
  mouse.move_to(10, 20);
  Regs r;
  r.ax = 0x0009;
  r.bx = 0x1111;
  r.cx = 0x2222;
  r.dx = 0x3333;
  interrupts.raise(0x33, r);
  EXPECT_EQ(r.ax, 0x0009);
  EXPECT_EQ(r.bx, 0x1111);
  EXPECT_EQ(r.cx, 0x2222);
  EXPECT_EQ(r.dx, 0x3333);
  EXPECT_EQ(mouse.x(), 10);
  EXPECT_EQ(mouse.y(), 20);
}

TEST(MouseDriverAbsent, ResetFallsOnTheDefaultIret) {
  Memory memory;
  Interrupts interrupts{memory};
  Regs r;
  interrupts.raise(0x33, r);
  EXPECT_EQ(r.ax, 0) << "AX = 0 after function 0 means no driver";
}

}  // namespace
}  // namespace velmo::platform
