#include "platform/keyboard_controller.h"

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {

struct KeyboardControllerTest : ::testing::Test {
  KeyboardControllerTest() { kbc.attach(io); }
  uint8_t status() { return io.in8(0x64); }

  IoBus io;
  KeyboardController kbc;
};

TEST_F(KeyboardControllerTest, ClaimsOnlyTheDataAndStatusPorts) {
  EXPECT_EQ(status(), 0);
  for (uint16_t port : {0x5F, 0x61, 0x62, 0x63, 0x65}) EXPECT_EQ(io.in8(port), 0xFF) << port;
}

TEST_F(KeyboardControllerTest, LatchesQueuedBytesInOrder) {
  kbc.receive(0x1E);
  kbc.receive(0x9E);
  EXPECT_TRUE(kbc.has_pending());
  EXPECT_EQ(status() & 1, 0) << "nothing reaches the output buffer before it is latched";

  kbc.latch_next();
  EXPECT_EQ(status() & 1, 1);
  EXPECT_TRUE(kbc.has_pending());
  EXPECT_EQ(io.in8(0x60), 0x1E);

  kbc.latch_next();
  EXPECT_FALSE(kbc.has_pending());
  EXPECT_EQ(status() & 1, 1);
  EXPECT_EQ(io.in8(0x60), 0x9E);
}

TEST_F(KeyboardControllerTest, ReadingClearsStatusButKeepsTheByte) {
  kbc.receive(0x48);
  kbc.latch_next();
  EXPECT_EQ(io.in8(0x60), 0x48);
  EXPECT_EQ(status() & 1, 0);
  // A second handler in the chain reads the same byte.
  EXPECT_EQ(io.in8(0x60), 0x48);
  EXPECT_EQ(status() & 1, 0);

  // Latching with nothing queued changes nothing.
  kbc.latch_next();
  EXPECT_EQ(status() & 1, 0);
  EXPECT_EQ(io.in8(0x60), 0x48);
}

TEST_F(KeyboardControllerTest, IgnoresWrites) {
  kbc.receive(0x2C);
  kbc.latch_next();
  io.out8(0x60, 0xED);
  io.out8(0x64, 0xAD);
  EXPECT_EQ(status() & 1, 1);
  EXPECT_EQ(io.in8(0x60), 0x2C);
}

}  // namespace
}  // namespace velmo::platform
