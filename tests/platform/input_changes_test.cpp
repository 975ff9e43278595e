// The count of changes that an input poll could see: every such change moves it, and the
// writes that a busy turn makes elsewhere leave it where it stands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/pc.h"
#include "support/int86.h"

namespace velmo::platform {
namespace {

using test::int86;

void ignore(void* /*context*/, Regs& /*r*/) {}

struct Machine {
  std::ostringstream console;
  host::HeadlessHost host{{}, std::nullopt, console};
  Pc pc{PcConfig{}, host};
};

TEST(InputChanges, MoveWithEveryChangeAPollCouldSee) {
  const struct {
    const char* what;
    std::function<void(Pc&)> change;
  } cases[] = {
      {"a vector written",
       [](Pc& pc) {
         pc.interrupts.set_vector(0x16, {0x1234, 0x5678});
       }},
      {"one byte of the vector table", [](Pc& pc) { pc.memory.write8(0x33 * 4 + 3, 0x12); }},
      {"the key buffer's tail", [](Pc& pc) { pc.memory.write16(0x40, 0x1C, 0x0040); }},
      {"the last byte of the BIOS data area", [](Pc& pc) { pc.memory.write8(0x4FF, 1); }},
      {"a block over the BIOS data area",
       [](Pc& pc) {
         const std::vector<uint8_t> bytes(4, 0x20);
         pc.memory.write_block(0x0040, 0x0080, bytes);
       }},
      {"a routine installed",
       [](Pc& pc) {
         pc.interrupts.install_routine({0, 0x0D00}, ignore, nullptr);
       }},
      {"a key byte from the host", [](Pc& pc) { pc.key_byte(0x1E); }},
      {"the pointer moved by the host", [](Pc& pc) { pc.mouse_position(10, 20); }},
      {"a button pressed", [](Pc& pc) { pc.mouse_button(host::MouseButton::left, true); }},
      {"the driver's position set", [](Pc& pc) { int86(pc, 0x33, 0x0004); }},
      {"the driver's limits set", [](Pc& pc) { int86(pc, 0x33, 0x0007); }},
      {"the driver reset", [](Pc& pc) { int86(pc, 0x33, 0x0000); }},
      {"a keystroke read from the buffer", [](Pc& pc) { int86(pc, 0x16, 0x1000); }},
      {"a restart", [](Pc& pc) { pc.restart(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.pc.keep_start_state();
    m.pc.key_byte(0x1E);  // a keystroke waits in the buffer
    const uint64_t before = m.pc.memory.input_changes();
    c.change(m.pc);
    EXPECT_NE(m.pc.memory.input_changes(), before);
  }
}

TEST(InputChanges, StandStillForWhatNoPollSees) {
  const struct {
    const char* what;
    std::function<void(Pc&)> change;
  } cases[] = {
      {"memory from 0500h up", [](Pc& pc) { pc.memory.write8(0x500, 1); }},
      {"a block above the BIOS data area",
       [](Pc& pc) {
         const std::vector<uint8_t> bytes(64, 1);
         pc.memory.write_block(0x2000, 0, bytes);
       }},
      {"the mouse position asked for", [](Pc& pc) { int86(pc, 0x33, 0x0003); }},
      {"the key buffer checked", [](Pc& pc) { int86(pc, 0x16, 0x1100); }},
      {"the screen page written", [](Pc& pc) { pc.memory.write8(0xA0000, 0xFF); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    const uint64_t before = m.pc.memory.input_changes();
    c.change(m.pc);
    EXPECT_EQ(m.pc.memory.input_changes(), before);
  }
}

}  // namespace
}  // namespace velmo::platform
