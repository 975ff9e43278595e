// A reused session, reset between runs, must be indistinguishable from a new one: whatever the
// first run (and anything else) left in the machine, the second run sees what a fresh session
// would show it, and ends with the same memory, planes, state block and exit status.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "host/headless/event_schedule.h"
#include "platform/dos_files.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/int86.h"

namespace velmo::test {
namespace {

using platform::Regs;

// Draws text, moves the pointer, waits for keys and ticks, takes the expanded memory.
constexpr const char* first_script = R"(.code
        LET A = 7
        POINTER 1, 100, 50
        "leftovers"
        WAIT 12
        LET B = sys(pointer_x)
        END
)";

// Reads back what a leftover would change: the pointer, the clock, the key state, the random
// seed; then ends through a script fault, so that the shutdown path runs too.
constexpr const char* second_script = R"(.code
        LET P = sys(pointer_x)
        LET Q = sys(pointer_y)
        LET K = byte(key_state, 0)
        LET R = random(100)
        WAIT 4
        LET T = word(tick_a, 0)
        "again"
        .byte 0x03
)";

constexpr const char* events = R"(
1 mouse 300 200
2 click left
3 press enter
5 key esc down
)";

// Index of the first byte where two dumps differ, -1 when they are the same.
long first_difference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

// What a run leaves that a leftover of an earlier run could change.
struct Machine {
  Bytes conventional;  // the whole RAM below the device windows
  Bytes vga_planes;
  std::vector<std::array<uint8_t, 3>> dac;
  Bytes vga_registers;
  std::array<int, 4> mouse{};
  std::array<int, 4> open_things{};  // EMS pages, EMS handles, DOS files, interrupts enabled
  // DOS/V shift state and display, music driver calls
  std::array<uint64_t, 3> keyboard_and_music{};
};

struct Observed {
  engine::ExitStatus status = engine::ExitStatus::ok;
  Bytes segment, planes, state_block;
  Machine after;                            // after shutdown
  std::vector<platform::NamedState> parts;  // every part of the machine and the engine, after
  std::string console, diagnostics;
};

Machine look_at(platform::Pc& pc) {
  Machine m;
  m.conventional.assign(pc.memory.low_ram(), pc.memory.low_ram() + platform::Memory::windows_start);
  for (int k = 0; k < 4; ++k) {
    const auto& plane = std::as_const(pc.vga).plane(k);
    m.vga_planes.insert(m.vga_planes.end(), plane.begin(), plane.end());
  }
  for (int i = 0; i < 256; ++i) m.dac.push_back(pc.vga.dac_entry(i));
  for (int i = 0; i < 8; ++i) m.vga_registers.push_back(pc.vga.sequencer_reg(i));
  for (int i = 0; i < 16; ++i) m.vga_registers.push_back(pc.vga.graphics_reg(i));
  for (int i = 0; i < 32; ++i) m.vga_registers.push_back(pc.vga.attribute_reg(i));
  for (int i = 0; i < 4; ++i) m.vga_registers.push_back(pc.vga.latch(i));
  m.vga_registers.push_back(pc.vga.attribute_expects_index() ? 1 : 0);
  m.vga_registers.push_back(static_cast<uint8_t>(pc.vga.display()));
  m.mouse = {pc.mouse.x(), pc.mouse.y(), pc.mouse.buttons(), pc.mouse.cursor_level()};
  m.open_things = {pc.ems.allocated_pages(), pc.ems.open_handles(), pc.dos.open_files(),
                   pc.interrupts.enabled() ? 1 : 0};
  m.keyboard_and_music = {pc.bios_keyboard.shift_status(),
                          pc.bios_keyboard.shift_display_shown() ? 1u : 0u, pc.music.calls()};
  return m;
}

// Part by part, as the one list of parts gives them: a part that a reset left out differs here.
void expect_same_parts(const std::vector<platform::NamedState>& got,
                       const std::vector<platform::NamedState>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].part, expected[i].part);
    EXPECT_EQ(first_difference(got[i].bytes, expected[i].bytes), -1) << "part " << got[i].part;
  }
}

void expect_same(const Machine& got, const Machine& expected) {
  EXPECT_EQ(first_difference(got.conventional, expected.conventional), -1);
  EXPECT_EQ(first_difference(got.vga_planes, expected.vga_planes), -1);
  EXPECT_EQ(got.dac, expected.dac);
  EXPECT_EQ(got.vga_registers, expected.vga_registers);
  EXPECT_EQ(got.mouse, expected.mouse);
  EXPECT_EQ(got.open_things, expected.open_things);
  EXPECT_EQ(got.keyboard_and_music, expected.keyboard_and_music);
}

struct ReusableRun {
  std::ostringstream console, diagnostics;
  std::shared_ptr<platform::MemoryDirectory> files = std::make_shared<platform::MemoryDirectory>();
  std::unique_ptr<app::Session> session;

  ReusableRun() {
    app::SessionOptions o;
    o.pc.dos.directory = files;
    o.command_tail = " start.scr";
    o.events = [] {
      std::istringstream in(events);
      return host::parse_events(in, "reset.events");
    }();
    o.max_ticks = 1000;
    o.max_turns = 100000;
    o.keep_end_snapshot = true;
    o.reusable = true;
    o.console = &console;
    o.diagnostics = &diagnostics;
    session = std::make_unique<app::Session>(std::move(o));
  }

  Observed run(const Bytes& script) {
    files->game["start.scr"] = script;
    console.str("");
    diagnostics.str("");
    Observed r;
    r.status = session->run();
    r.segment = session->end_segment();
    r.planes = session->end_planes();
    r.state_block = session->end_state_block();
    r.after = look_at(session->pc());
    r.parts = session->part_states();
    r.console = console.str();
    r.diagnostics = diagnostics.str();
    return r;
  }
};

struct Leftover {
  const char* what;
  std::function<void(platform::Pc&)> leave;
  std::function<void(engine::Engine&)> leave_in_engine = nullptr;
};

TEST(SessionReset, GivesTheSecondRunWhatANewSessionGives) {
  const Bytes first = assemble_script(first_script);
  const Bytes second = assemble_script(second_script);
  ReusableRun fresh;
  const Machine at_start = look_at(fresh.session->pc());
  const std::vector<platform::NamedState> parts_at_start = fresh.session->part_states();
  const Observed expected = fresh.run(second);
  ASSERT_EQ(expected.status, engine::ExitStatus::script_fault) << expected.diagnostics;

  const std::vector<Leftover> leftovers = {
      {"only the first run", [](platform::Pc&) {}},
      {"conventional memory",
       [](platform::Pc& pc) {
         for (uint32_t a : {0x00400u, 0x20000u, 0x54321u, 0x9FFFFu}) pc.memory.write8(a, 0xA5);
       }},
      {"memory above the windows", [](platform::Pc& pc) { pc.memory.write8(0xF1234, 0x5A); }},
      {"VGA planes, registers and DAC",
       [](platform::Pc& pc) {
         pc.out8(0x3C4, 2);
         pc.out8(0x3C5, 0x0F);
         pc.memory.write8(0xA0000 + 3200, 0xFF);
         pc.vga.plane(2)[40000] = 0x77;
         pc.out8(0x3C8, 5);
         for (uint8_t c : {1, 2, 3}) pc.out8(0x3C9, c);
         pc.out8(0x3CE, 5);
         pc.out8(0x3CF, 0x02);
       }},
      {"expanded memory taken and written",
       [](platform::Pc& pc) {
         Regs r;
         r.ax = 0x4300;
         r.bx = 4;
         pc.int86(0x67, r);
         int86(pc, 0x67, 0x4400, 0, r.dx);
         pc.memory.write8(0xD0010, 0x99);
       }},
      {"a DOS file left open",
       [](platform::Pc& pc) {
         const std::string name = "start.scr";
         for (size_t i = 0; i <= name.size(); ++i) {
           pc.memory.write8(0x5000, static_cast<uint16_t>(i), i < name.size() ? name[i] : 0);
         }
         int86(pc, 0x21, 0x3D02, 0, 0, 0x5000);
       }},
      {"keys and buttons still pending",
       [](platform::Pc& pc) {
         pc.cli();
         pc.key_byte(0x1C);
         pc.key_byte(0xE0);
         pc.mouse_position(10, 20);
         pc.mouse_button(host::MouseButton::right, true);
         pc.tick();
       }},
      {"half a key sequence, a held shift, the DOS/V shift state",
       [](platform::Pc& pc) {
         pc.key_byte(0x2A);
         pc.key_byte(0xE0);
         pc.bios_keyboard.set_shift_status(0x0055);
         pc.bios_keyboard.set_shift_display_shown(false);
       }},
      {"the music driver called", [](platform::Pc& pc) { int86(pc, 0xD0, 0x0003, 2); }},
      {"the engine's run state", [](platform::Pc&) {},
       [](engine::Engine& e) {
         e.depth = 3;
         e.work = 12345;
         e.warnings = 20;
       }},
      {"a vector hooked",
       [](platform::Pc& pc) {
         pc.interrupts.set_vector(0x1C, {0x1234, 0x5678});
       }},
  };
  for (const Leftover& leftover : leftovers) {
    SCOPED_TRACE(leftover.what);
    ReusableRun reused;
    reused.run(first);
    leftover.leave(reused.session->pc());
    if (leftover.leave_in_engine) leftover.leave_in_engine(reused.session->engine());
    reused.session->reset();
    expect_same(look_at(reused.session->pc()), at_start);
    expect_same_parts(reused.session->part_states(), parts_at_start);
    const Observed got = reused.run(second);

    EXPECT_EQ(got.status, expected.status);
    EXPECT_EQ(first_difference(got.segment, expected.segment), -1);
    EXPECT_EQ(first_difference(got.state_block, expected.state_block), -1);
    EXPECT_EQ(first_difference(got.planes, expected.planes), -1);
    expect_same(got.after, expected.after);
    expect_same_parts(got.parts, expected.parts);
    EXPECT_EQ(got.console, expected.console);
    EXPECT_EQ(got.diagnostics, expected.diagnostics);
  }
}

TEST(SessionReset, ANewSessionIsResetOnlyWhenItKeptItsStart) {
  std::ostringstream out;
  app::SessionOptions o;
  o.console = &out;
  o.diagnostics = &out;
  app::Session plain(o);
  EXPECT_THROW(plain.reset(), std::logic_error);
}

// The turn count lives with the host, not in the machine's memory: a reset must start it again,
// or the second run would meet its turn limit and the busy-loop ticks at other turns.
TEST(SessionReset, CountsTurnsAndBusyLoopTicksFromTheStartAgain) {
  const Bytes busy = assemble_script(R"(.code
        WHILE 1 {
          LET A = A + 1
          LET T = word(tick_a, 0)
        }
)");
  ReusableRun fresh;
  const Observed expected = fresh.run(busy);
  ASSERT_EQ(expected.status, engine::ExitStatus::limit) << expected.diagnostics;

  ReusableRun reused;
  reused.run(busy);
  reused.session->reset();
  const Observed got = reused.run(busy);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(first_difference(got.state_block, expected.state_block), -1);
  EXPECT_EQ(got.diagnostics, expected.diagnostics);
}

}  // namespace
}  // namespace velmo::test
