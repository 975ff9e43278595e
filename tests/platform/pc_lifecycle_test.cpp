// Every part of the PC goes through one list: what restart() brings back is exactly what
// keep_start_state() found, part by part, also where that was not the power-up state, and a
// change to any part shows in its written state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/dos_files.h"
#include "platform/pc.h"
#include "support/int86.h"

namespace velmo::platform {
namespace {

using test::int86;

struct Machine {
  std::ostringstream console;
  host::HeadlessHost host{{}, std::nullopt, console};
  std::unique_ptr<Pc> pc;

  Machine() {
    PcConfig config;
    auto files = std::make_shared<MemoryDirectory>();
    files->game["start.scr"] = {1, 2, 3};
    config.dos.directory = files;
    pc = std::make_unique<Pc>(config, host);
  }
};

const std::vector<uint8_t>* state_of(const std::vector<NamedState>& states,
                                     const std::string& part) {
  for (const NamedState& s : states) {
    if (s.part == part) return &s.bytes;
  }
  return nullptr;
}

// A start that is not the power-up one: requests wait behind a cleared interrupt flag, the
// driver has been called, the pointer moved.
void leave_a_start(Pc& pc) {
  pc.cli();
  pc.key_byte(0x1E);
  pc.tick();
  int86(pc, 0xD0, 0x0003, 1);
  pc.mouse_position(100, 60);
}

struct Change {
  const char* part;
  std::function<void(Pc&)> make;
};

TEST(PcLifecycle, RestartBringsEveryPartBackToWhatWasKept) {
  const std::vector<Change> changes = {
      {"memory", [](Pc& pc) { pc.memory.write8(0x12345, 0x5A); }},
      {"interrupts", [](Pc& pc) { pc.sti(); }},
      {"vga",
       [](Pc& pc) {
         pc.out8(0x3C8, 7);
         pc.out8(0x3C9, 0x21);
         pc.memory.write8(0xA0010, 0xFF);
       }},
      {"keyboard", [](Pc& pc) { pc.key_byte(0x9E); }},
      {"bios_keyboard", [](Pc& pc) { pc.bios_keyboard.set_shift_status(0x0042); }},
      {"mouse", [](Pc& pc) { pc.mouse_button(host::MouseButton::left, true); }},
      {"ems", [](Pc& pc) { int86(pc, 0x67, 0x4300, 2); }},
      {"music", [](Pc& pc) { int86(pc, 0xD0, 0x0006, 3); }},
      {"dos",
       [](Pc& pc) {
         const std::string name = "start.scr";
         for (size_t i = 0; i <= name.size(); ++i) {
           pc.memory.write8(0x5000, static_cast<uint16_t>(i), i < name.size() ? name[i] : 0);
         }
         int86(pc, 0x21, 0x3D00, 0, 0, 0x5000);
       }},
      {"pc", [](Pc& pc) { pc.tick(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.part);
    Machine m;
    leave_a_start(*m.pc);
    m.pc->keep_start_state();
    const std::vector<NamedState> kept = m.pc->part_states();
    ASSERT_NE(state_of(kept, change.part), nullptr);

    change.make(*m.pc);
    EXPECT_NE(*state_of(m.pc->part_states(), change.part), *state_of(kept, change.part))
        << "the change does not show in the part's state";

    m.pc->restart();
    for (const NamedState& s : m.pc->part_states()) {
      EXPECT_EQ(s.bytes, *state_of(kept, s.part)) << "part " << s.part;
    }
  }
}

// The requests that waited at the kept start are there again after a restart, and are delivered
// once interrupts are enabled, as they would have been in the first run.
TEST(PcLifecycle, RequestsWaitingAtTheStartWaitAgainAfterARestart) {
  Machine m;
  leave_a_start(*m.pc);
  m.pc->keep_start_state();
  m.pc->sti();
  ASSERT_EQ(m.pc->bios_keyboard.buffered_keys(), 1);
  m.pc->restart();
  m.pc->bios_keyboard.flush();
  EXPECT_EQ(m.pc->bios_keyboard.buffered_keys(), 0);
  m.pc->sti();
  EXPECT_EQ(m.pc->bios_keyboard.buffered_keys(), 1);
}

}  // namespace
}  // namespace velmo::platform
