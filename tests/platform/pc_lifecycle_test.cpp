// Every part of the PC goes through one list: what restart() brings back is exactly what
// keep_start_state() found, part by part, also where that was not the power-up state, a change
// to any part shows in its written state, and reading a written state back undoes the change.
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
#include "support/bytes.h"
#include "support/int86.h"

namespace velmo::platform {
namespace {

using test::Bytes;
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

// A change to each part, after which that part's written state differs.
const std::vector<Change>& changes() {
  static const std::vector<Change> list = {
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
  return list;
}

TEST(PcLifecycle, RestartBringsEveryPartBackToWhatWasKept) {
  for (const Change& change : changes()) {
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

// read(write(x)) == x for each part: the change to it is undone by reading back what the part
// wrote before, and every other part reads its own state back unchanged.
TEST(PcLifecycle, ReadingAWrittenStateBringsEveryPartBack) {
  const Change closes_no_file = {"dos", [](Pc& pc) { int86(pc, 0x21, 0x4C07); }};
  std::vector<Change> list = changes();
  // An open file's host handle is not in the bytes: the reader takes the handles as they stand.
  std::erase_if(list, [](const Change& c) { return std::string(c.part) == "dos"; });
  list.push_back(closes_no_file);
  for (const Change& change : list) {
    SCOPED_TRACE(change.part);
    Machine m;
    leave_a_start(*m.pc);
    const std::vector<NamedState> written = m.pc->part_states();
    change.make(*m.pc);
    ASSERT_NE(*state_of(m.pc->part_states(), change.part), *state_of(written, change.part));

    m.pc->read_part_states(written);
    for (const NamedState& s : m.pc->part_states()) {
      EXPECT_EQ(s.bytes, *state_of(written, s.part)) << "part " << s.part;
    }
  }
}

// What was read stays after a restart to the kept start: the pages and planes it filled count
// as written, so the restart clears them again.
TEST(PcLifecycle, ARestartAfterAReadBringsBackTheKeptStart) {
  Machine m;
  m.pc->keep_start_state();
  const std::vector<NamedState> kept = m.pc->part_states();
  for (const Change& change : changes()) {
    if (std::string(change.part) != "dos") change.make(*m.pc);
  }
  const std::vector<NamedState> changed = m.pc->part_states();
  m.pc->restart();
  m.pc->read_part_states(changed);
  ASSERT_EQ(m.pc->part_states().size(), changed.size());
  m.pc->restart();
  for (const NamedState& s : m.pc->part_states()) {
    EXPECT_EQ(s.bytes, *state_of(kept, s.part)) << "part " << s.part;
  }
}

// A state that does not fit its part is refused with the part's name, whatever is wrong.
TEST(PcLifecycle, AStateThatDoesNotFitItsPartIsRefused) {
  Machine m;
  const std::vector<NamedState> good = m.pc->part_states();
  const auto with = [&](const std::string& part, const std::function<void(Bytes&)>& damage) {
    std::vector<NamedState> states = good;
    for (NamedState& s : states) {
      if (s.part == part) damage(s.bytes);
    }
    return states;
  };
  struct Case {
    const char* what;
    std::vector<NamedState> states;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"cut short", with("vga", [](Bytes& b) { b.pop_back(); }),
       "the part vga: the state ends early"},
      {"too long", with("mouse", [](Bytes& b) { b.push_back(0); }),
       "the part mouse: bytes are left over at its end"},
      {"a flag of 2", with("interrupts", [](Bytes& b) { b[0] = 2; }),
       "the part interrupts: a flag is neither 0 nor 1"},
      {"a queue longer than its bytes", with("keyboard", [](Bytes& b) { b[3] = 0x7F; }),
       "the part keyboard: a count runs past the end"},
      {"a mapping of no handle",
       // The frame's first mapping: handle 127.
       with("ems",
            [](Bytes& b) {
              std::copy_n(Bytes{0x7F, 0, 0, 0}.begin(), 4, b.end() - 32);
            }),
       "the part ems: the frame maps no such page"},
      {"a file of no access", with("dos", [](Bytes& b) { b[1] = 3; }),
       "the part dos: a file has no such access"},
      {"a part missing",
       [&] {
         std::vector<NamedState> states = good;
         std::erase_if(states, [](const NamedState& s) { return s.part == "music"; });
         return states;
       }(),
       "no state for the part music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      m.pc->read_part_states(c.states);
      ADD_FAILURE() << "read";
    } catch (const StateDamaged& e) {
      EXPECT_STREQ(e.what(), c.message);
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
