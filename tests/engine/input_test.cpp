// The held-key bits that kbd_handler keeps from real key bytes, the six input queries of
// poll_input and the mouse service that stands in when no driver answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/pointer.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::poll_input;
using host::MouseButton;
using platform::Regs;

host::ScheduledEvent keys_at(uint64_t tick, std::vector<uint8_t> bytes) {
  return {tick, host::KeyBytes{std::move(bytes)}};
}
host::ScheduledEvent button_at(uint64_t tick, MouseButton button, bool down) {
  return {tick, host::ButtonChange{button, down}};
}

// Make codes of every key the engine watches: Up, Down, Left, Right, Enter, Esc, Ctrl.
const std::vector<uint8_t> all_watched = {0x48, 0x50, 0x4B, 0x4D, 0x1C, 0x01, 0x1D};

// The engine's handlers hooked as start-up hooks them; input arrives from a schedule of
// events, delivered at poll points, and the clock moves one tick per wait point.
class HookedInput {
 public:
  explicit HookedInput(host::EventSchedule events, bool mouse_driver = true) {
    app::SessionOptions o;
    o.events = std::move(events);
    o.pc.mouse_driver = mouse_driver;
    o.console = &console_;
    o.diagnostics = &diagnostics_;
    session_ = std::make_unique<app::Session>(std::move(o));
    engine::hook_interrupts(e());
    if (!mouse_driver) {
      // As start-up does when the mouse reset finds no driver.
      pc().interrupts.set_vector(0x33, engine::mouse_fallback_entry);
    }
  }

  engine::Engine& e() { return session_->engine(); }
  platform::Pc& pc() { return session_->pc(); }

  // key_state once the events due now have been delivered.
  uint8_t keys_now() {
    e().poll_point();
    return e().ds.byte(layout::key_state);
  }
  // Moves the clock to tick t; the events due on the way are delivered.
  void run_to(uint64_t t) {
    while (session_->host().clock() < t) e().wait_point();
  }
  uint8_t keys_at_tick(uint64_t t) {
    run_to(t);
    return keys_now();
  }
  int buffered() { return pc().bios_keyboard.buffered_keys(); }

 private:
  std::ostringstream console_;
  std::ostringstream diagnostics_;
  std::unique_ptr<app::Session> session_;
};

TEST(KbdHandler, EachWatchedKeySetsItsBitOnPressAndClearsItOnRelease) {
  struct Case {
    const char* key;
    uint8_t scan;
    uint8_t bit;
  };
  const Case cases[] = {
      {"up", 0x48, 0x01},    {"down", 0x50, 0x02},   {"left", 0x4B, 0x04},
      {"right", 0x4D, 0x08}, {"enter", 0x1C, 0x10},  {"space", 0x39, 0x10},
      {"esc", 0x01, 0x20},   {"insert", 0x52, 0x20}, {"ctrl", 0x1D, 0x40},
  };
  for (const Case& c : cases) {
    // The keypad keys send the plain codes; the grey keys, keypad Enter and right Ctrl the
    // same codes behind E0h.
    for (const bool grey : {false, true}) {
      SCOPED_TRACE(std::string(c.key) + (grey ? " with E0" : ""));
      auto bytes = [&](uint8_t b) {
        return grey ? std::vector<uint8_t>{0xE0, b} : std::vector<uint8_t>{b};
      };
      HookedInput in({keys_at(0, bytes(c.scan)), keys_at(1, bytes(c.scan | 0x80))});
      EXPECT_EQ(in.keys_at_tick(0), c.bit);
      EXPECT_EQ(in.keys_at_tick(1), 0);
    }
  }
}

TEST(KbdHandler, OtherBytesChangeNoBit) {
  // a, left Shift, Alt, Caps Lock, F1, the keypad 7 and 5, scan code 7Fh: make and break.
  const std::vector<uint8_t> others = {0x1E, 0x9E, 0x2A, 0xAA, 0x38, 0xB8, 0x3A, 0xBA,
                                       0x3B, 0xBB, 0x47, 0xC7, 0x4C, 0xCC, 0x7F, 0xFF};
  std::vector<uint8_t> releases;
  for (uint8_t b : all_watched) releases.push_back(b | 0x80);
  std::vector<uint8_t> makes;
  for (size_t i = 0; i < others.size(); i += 2) makes.push_back(others[i]);
  HookedInput in(
      {keys_at(0, all_watched), keys_at(1, others), keys_at(2, releases), keys_at(3, makes)});
  EXPECT_EQ(in.keys_at_tick(0), 0x7F);
  EXPECT_EQ(in.keys_at_tick(1), 0x7F);  // no release among them clears a bit
  EXPECT_EQ(in.keys_at_tick(2), 0x00);
  EXPECT_EQ(in.keys_at_tick(3), 0x00);  // and no press sets one
}

TEST(KbdHandler, PrefixAloneChangesNothingAndStillReachesTheBios) {
  HookedInput in({keys_at(0, {0x48}), keys_at(1, {0xE0}), keys_at(2, {0xC8}), keys_at(3, {0xE0}),
                  keys_at(4, {0xE0, 0x48})});
  EXPECT_EQ(in.keys_at_tick(0), 0x01);
  EXPECT_EQ(in.keys_at_tick(1), 0x01);
  EXPECT_EQ(in.keys_at_tick(2), 0x00);
  EXPECT_EQ(in.keys_at_tick(3), 0x00);
  EXPECT_EQ(in.keys_at_tick(4), 0x01);
  // The BIOS saw the prefixes: the keypad Up and the grey Up are different keystrokes to it.
  platform::BiosKeyboard& bios = in.pc().bios_keyboard;
  EXPECT_EQ(bios.read_key(), 0x4800);
  EXPECT_EQ(bios.read_key(), 0x48E0);
  EXPECT_EQ(bios.read_key(), std::nullopt);
}

TEST(KbdHandler, KeysSharingABitShareItCompletely) {
  struct Pair {
    const char* names;
    uint8_t held, other, bit;
  };
  for (const Pair p :
       {Pair{"space, enter", 0x39, 0x1C, 0x10}, Pair{"enter, space", 0x1C, 0x39, 0x10},
        Pair{"esc, insert", 0x01, 0x52, 0x20}}) {
    SCOPED_TRACE(p.names);
    HookedInput in({keys_at(0, {p.held}), keys_at(1, {p.other}),
                    keys_at(2, {static_cast<uint8_t>(p.other | 0x80)}),
                    // The keyboard's next auto-repeat of the key still held.
                    keys_at(3, {p.held}), keys_at(4, {static_cast<uint8_t>(p.held | 0x80)})});
    EXPECT_EQ(in.keys_at_tick(0), p.bit);
    EXPECT_EQ(in.keys_at_tick(1), p.bit);
    EXPECT_EQ(in.keys_at_tick(2), 0);  // although the first key is still held
    EXPECT_EQ(in.keys_at_tick(3), p.bit);
    EXPECT_EQ(in.keys_at_tick(4), 0);
  }
}

TEST(KbdHandler, PauseSequenceSetsAndClearsCtrlOnItsWay) {
  HookedInput in({keys_at(0, {0xE1, 0x1D, 0x45}), keys_at(1, {0xE1, 0x9D, 0xC5})});
  EXPECT_EQ(in.keys_at_tick(0), 0x40);
  EXPECT_EQ(in.keys_at_tick(1), 0x00);
  EXPECT_EQ(in.buffered(), 0);  // Pause is no keystroke
}

TEST(KbdHandler, PassesEveryKeyOnToTheBios) {
  // a, Enter, Space, Esc: watched or not, each one becomes a keystroke.
  HookedInput in({keys_at(0, {0x1E, 0x9E, 0x1C, 0x9C, 0x39, 0xB9, 0x01, 0x81})});
  EXPECT_EQ(in.keys_now(), 0);
  platform::BiosKeyboard& bios = in.pc().bios_keyboard;
  EXPECT_EQ(bios.read_key(), 0x1E61);
  EXPECT_EQ(bios.read_key(), 0x1C0D);
  EXPECT_EQ(bios.read_key(), 0x3920);
  EXPECT_EQ(bios.read_key(), 0x011B);
  EXPECT_EQ(bios.read_key(), std::nullopt);
}

TEST(KbdHandler, UnhookedHandlerIsNoLongerCalled) {
  HookedInput in({keys_at(0, {0x48}), keys_at(1, {0xC8, 0x50})});
  EXPECT_EQ(in.keys_at_tick(0), 0x01);
  engine::unhook_interrupts(in.e());
  EXPECT_EQ(in.pc().interrupts.get_vector(0x09), platform::BiosKeyboard::int09_entry);
  EXPECT_EQ(in.keys_at_tick(1), 0x01);
  // The BIOS, back on the vector, still takes the keys.
  EXPECT_EQ(in.buffered(), 2);
}

TEST(PollInput, ConditionsAreLevels) {
  HookedInput in({keys_at(0, {0x1C}), keys_at(3, {0x9C}), keys_at(4, {0x01, 0x81})});
  for (uint64_t t = 0; t < 3; ++t) {
    in.run_to(t);
    EXPECT_NE(poll_input(in.e(), 0), 0) << "tick " << t;
    EXPECT_NE(poll_input(in.e(), 0), 0) << "tick " << t;
  }
  in.run_to(3);
  EXPECT_EQ(poll_input(in.e(), 0), 0);
  // Pressed and released between two polls: never seen.
  in.run_to(4);
  EXPECT_EQ(poll_input(in.e(), 1), 0);
}

TEST(PollInput, CombinesHeldKeysWithTheMouseButtons) {
  struct Case {
    const char* what;
    uint8_t query;
    std::vector<uint8_t> keys;
    bool left, right;
    uint8_t expected;
  };
  const Case cases[] = {
      {"confirm, nothing", 0, {}, false, false, 0x00},
      {"confirm, Enter", 0, {0x1C}, false, false, 0x10},
      {"confirm, left button", 0, {}, true, false, 0x01},
      {"confirm, Space and left button", 0, {0x39}, true, false, 0x11},
      {"confirm, right button", 0, {}, false, true, 0x00},
      {"confirm, Esc", 0, {0x01}, false, false, 0x00},
      {"cancel, Esc", 1, {0x01}, false, false, 0x20},
      {"cancel, right button", 1, {}, false, true, 0x02},
      {"cancel, Insert and right button", 1, {0x52}, false, true, 0x22},
      {"cancel, left button", 1, {}, true, false, 0x00},
      {"up, all keys", 2, all_watched, true, true, 0x01},
      {"down, all keys", 3, all_watched, true, true, 0x02},
      {"left, all keys", 4, all_watched, true, true, 0x04},
      {"right, all keys", 5, all_watched, true, true, 0x08},
      {"up, buttons only", 2, {}, true, true, 0x00},
      {"right, Ctrl only", 5, {0x1D}, false, false, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HookedInput in({keys_at(0, c.keys), button_at(0, MouseButton::left, c.left),
                    button_at(0, MouseButton::right, c.right)});
    EXPECT_EQ(poll_input(in.e(), c.query), c.expected);
  }
}

TEST(PollInput, QueriesAbove5GiveZeroButStillDiscardOneKeystroke) {
  for (const uint8_t query : {uint8_t{6}, uint8_t{7}, uint8_t{0x40}, uint8_t{0xFF}}) {
    SCOPED_TRACE(int{query});
    std::vector<uint8_t> keys = all_watched;
    keys.insert(keys.end(), {0x1E, 0x30, 0x2E});  // a, b, c
    HookedInput in({keys_at(0, keys), button_at(0, MouseButton::left, true),
                    button_at(0, MouseButton::right, true)});
    ASSERT_EQ(in.keys_now(), 0x7F);
    const int before = in.buffered();
    EXPECT_EQ(poll_input(in.e(), query), 0);
    EXPECT_EQ(in.buffered(), before - 1);
  }
}

TEST(PollInput, DrainsTheKeyBufferOneKeystrokePerCall) {
  // Five letters typed while only the directions are asked for.
  HookedInput in({keys_at(0, {0x10, 0x11, 0x12, 0x13, 0x14})});
  in.keys_now();
  ASSERT_EQ(in.buffered(), 5);
  for (int left = 4; left >= 0; --left) {
    EXPECT_EQ(poll_input(in.e(), engine::InputQuery::up), 0);
    EXPECT_EQ(in.buffered(), left);
  }
  EXPECT_EQ(poll_input(in.e(), engine::InputQuery::down), 0);
  EXPECT_EQ(in.buffered(), 0);
}

TEST(PollInput, OldestKeystrokeIsTheOneDiscarded) {
  HookedInput in({keys_at(0, {0x10, 0x11})});  // q, w
  poll_input(in.e(), 3);
  EXPECT_EQ(in.pc().bios_keyboard.peek_key(), 0x1177);
}

Regs mouse_call(platform::Pc& pc, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = 0x5A5A;
  r.cx = cx;
  r.dx = dx;
  pc.int86(0x33, r);
  return r;
}

TEST(MouseFallback, KeepsThePositionThatFunction4SetsAndNeverReportsAButton) {
  HookedInput in({button_at(0, MouseButton::left, true), button_at(0, MouseButton::right, true)},
                 false);
  in.keys_now();
  Regs r = mouse_call(in.pc(), 3);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 240);
  mouse_call(in.pc(), 4, 17, 401);
  r = mouse_call(in.pc(), 3);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 17);
  EXPECT_EQ(r.dx, 401);
}

TEST(MouseFallback, IgnoresEveryOtherFunction) {
  HookedInput in({}, false);
  mouse_call(in.pc(), 4, 100, 200);
  for (const uint16_t fn : {0x0000, 0x0001, 0x0002, 0x0005, 0x0007, 0x0008, 0x0021, 0x0103}) {
    SCOPED_TRACE(fn);
    const Regs r = mouse_call(in.pc(), fn, 40, 439);
    // Nothing changed, not even AX: a reset still reports no driver.
    EXPECT_EQ(r.ax, fn);
    EXPECT_EQ(r.bx, 0x5A5A);
    EXPECT_EQ(r.cx, 40);
    EXPECT_EQ(r.dx, 439);
    const Regs pos = mouse_call(in.pc(), 3);
    EXPECT_EQ(pos.cx, 100);
    EXPECT_EQ(pos.dx, 200);
  }
}

TEST(MouseFallback, ConfirmAndCancelComeFromTheKeyboardAlone) {
  HookedInput in(
      {button_at(0, MouseButton::left, true), button_at(0, MouseButton::right, true),
       keys_at(1, {0x1C}), keys_at(2, {0x9C, 0x39}), keys_at(3, {0xB9, 0x52}), keys_at(4, {0xD2})},
      false);
  const uint8_t expected_confirm[] = {0x00, 0x10, 0x10, 0x00, 0x00};
  const uint8_t expected_cancel[] = {0x00, 0x00, 0x00, 0x20, 0x00};
  for (uint64_t t = 0; t < 5; ++t) {
    in.run_to(t);
    EXPECT_EQ(poll_input(in.e(), 0), expected_confirm[t]) << "tick " << t;
    EXPECT_EQ(poll_input(in.e(), 1), expected_cancel[t]) << "tick " << t;
  }
}

// The whole program: key bytes from events reach kbd_handler during the run, and scripts see
// key_state at its fixed offset.
TEST(InputInTheRun, ScriptReadsKeyStateSetByEvents) {
  EngineHarness h;
  h.options.events = {keys_at(0, {0xE0, 0x48, 0x1C})};  // grey Up, Enter
  const ScriptRun r = h.run(assemble_script(R"(.code
    LET A = byte(key_state, 0)
    END
  )"));
  ASSERT_EQ(r.status, engine::ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('A'), 0x11);
  EXPECT_EQ(r.byte(layout::key_state), 0x11);
}

TEST(InputInTheRun, EachTurnsHotKeyCheckTakesOneKeystrokePerPoll) {
  TempDir dir;
  dir.write("start.scr", assemble_script(R"(.code
    LET A = 5
    LET B = 6
    END
  )"));
  std::ostringstream console;
  std::ostringstream diagnostics;
  app::SessionOptions o;
  o.pc.dos.game_dir = dir.path();
  o.command_tail = " start.scr";
  o.console = &console;
  o.diagnostics = &diagnostics;
  // Twelve letters, there before the first turn.
  host::KeyBytes letters;
  for (uint8_t scan = 0x10; scan < 0x1C; ++scan) letters.bytes.push_back(scan);
  o.events = {{0, letters}};
  app::Session s(std::move(o));
  int left_at_end = -1;
  s.engine().options.at_end = [&] { left_at_end = s.pc().bios_keyboard.buffered_keys(); };
  ASSERT_EQ(s.run(), engine::ExitStatus::ok) << diagnostics.str();
  s.engine().options.at_end = nullptr;
  // Three turns, each asking for confirm and then cancel, neither held.
  EXPECT_EQ(left_at_end, 12 - 6);
}

// --- The checks before every statement, when a vector leads elsewhere --------------------------

// A routine that stands in for INT 33h or INT 16h: it counts its calls by function and answers
// with values of its own, so a test sees whether the engine asked it or answered by itself.
struct StandIn {
  int mouse_calls = 0;
  int check_calls = 0;
  int read_calls = 0;
  bool has_key = false;
  static void mouse(void* self, Regs& r) {
    auto& s = *static_cast<StandIn*>(self);
    if (r.ax != 3) return;
    ++s.mouse_calls;
    r.bx = 0x0003;
    r.cx = 123;
    r.dx = 345;
  }
  static void keyboard(void* self, Regs& r) {
    auto& s = *static_cast<StandIn*>(self);
    if (r.ah() == 0x11) {
      ++s.check_calls;
      r.zero = !s.has_key;
    } else if (r.ah() == 0x10) {
      ++s.read_calls;
      s.has_key = false;
    }
  }
};
constexpr platform::FarPtr stand_in_mouse{0x0000, 0x0D00};
constexpr platform::FarPtr stand_in_keyboard{0x0010, 0x0D00};

uint16_t pointer_x(engine::Engine& e) {
  return e.ds.word(layout::sb::pointer_x);
}
uint16_t pointer_y(engine::Engine& e) {
  return e.ds.word(layout::sb::pointer_y);
}

TEST(TurnChecks, AHookedMouseVectorIsAskedEveryTimeAndUnhookedNoMore) {
  for (const bool driver : {true, false}) {
    SCOPED_TRACE(driver ? "with a driver" : "with the fallback");
    HookedInput in({}, driver);
    StandIn s;
    in.pc().interrupts.install_routine(stand_in_mouse, &StandIn::mouse, &s);
    const platform::FarPtr own = in.pc().interrupts.get_vector(0x33);
    in.pc().interrupts.set_vector(0x33, stand_in_mouse);
    engine::track_pointer(in.e());
    EXPECT_EQ(pointer_x(in.e()), 123);
    EXPECT_EQ(pointer_y(in.e()), 345 - 40);
    // Both buttons held by the stand-in: confirm and cancel see them.
    EXPECT_EQ(engine::poll_input(in.e(), 0), 0x01);
    EXPECT_EQ(engine::poll_input(in.e(), 1), 0x02);
    EXPECT_EQ(s.mouse_calls, 3);
    in.pc().interrupts.set_vector(0x33, own);
    engine::track_pointer(in.e());
    EXPECT_EQ(engine::poll_input(in.e(), 0), 0);
    EXPECT_EQ(s.mouse_calls, 3);
    EXPECT_EQ(pointer_x(in.e()), 320);
    EXPECT_EQ(pointer_y(in.e()), 240 - 40);
  }
}

TEST(TurnChecks, ARoutinePutInPlaceOfTheDriversIsTheOneCalled) {
  // The vector still holds the driver's address, but another routine now stands there.
  HookedInput in({});
  StandIn s;
  in.pc().interrupts.install_routine(platform::MouseDriver::entry, &StandIn::mouse, &s);
  engine::track_pointer(in.e());
  EXPECT_EQ(s.mouse_calls, 1);
  EXPECT_EQ(pointer_x(in.e()), 123);
}

TEST(TurnChecks, AHookedKeyboardVectorIsAskedForEveryCheckAndRead) {
  HookedInput in({keys_at(0, {0x1E})});  // a keystroke in the BIOS buffer the stand-in hides
  StandIn s;
  in.pc().interrupts.install_routine(stand_in_keyboard, &StandIn::keyboard, &s);
  const platform::FarPtr own = in.pc().interrupts.get_vector(0x16);
  in.pc().interrupts.set_vector(0x16, stand_in_keyboard);
  s.has_key = true;
  engine::poll_input(in.e(), 0);
  engine::poll_input(in.e(), 1);
  EXPECT_EQ(s.check_calls, 2);
  EXPECT_EQ(s.read_calls, 1);
  EXPECT_EQ(in.buffered(), 1);
  in.pc().interrupts.set_vector(0x16, own);
  engine::poll_input(in.e(), 0);
  EXPECT_EQ(s.check_calls, 2);
  EXPECT_EQ(in.buffered(), 0);
}

// Once a poll has found nothing to do, the next ones answer without looking at the vectors and
// the key buffer until something changes: each change below must still be seen at once.
TEST(TurnChecks, AfterAQuietPollEveryChangeIsSeenByTheNext) {
  const struct {
    const char* what;
    std::function<void(HookedInput&, StandIn&)> change;
    std::function<void(HookedInput&, StandIn&)> check;
  } cases[] = {
      {"the mouse vector hooked",
       [](HookedInput& in, StandIn&) { in.pc().interrupts.set_vector(0x33, stand_in_mouse); },
       [](HookedInput& in, StandIn& s) {
         engine::track_pointer(in.e());
         EXPECT_EQ(s.mouse_calls, 1);
         EXPECT_EQ(pointer_x(in.e()), 123);
       }},
      {"a routine put in place of the driver's",
       [](HookedInput& in, StandIn& s) {
         in.pc().interrupts.install_routine(platform::MouseDriver::entry, &StandIn::mouse, &s);
       },
       [](HookedInput& in, StandIn& s) {
         EXPECT_EQ(engine::poll_input(in.e(), 0), 0x01);
         EXPECT_EQ(s.mouse_calls, 1);
       }},
      {"the keyboard vector hooked",
       [](HookedInput& in, StandIn& s) {
         s.has_key = true;
         in.pc().interrupts.set_vector(0x16, stand_in_keyboard);
       },
       [](HookedInput& in, StandIn& s) {
         engine::poll_input(in.e(), 0);
         EXPECT_EQ(s.check_calls, 1);
         EXPECT_EQ(s.read_calls, 1);
       }},
      {"a keystroke written into the key buffer",
       [](HookedInput& in, StandIn&) {
         platform::Memory& m = in.pc().memory;
         const uint16_t tail = m.read16(0x40, 0x1C);
         m.write16(0x40, tail, 0x1E61);
         m.write16(0x40, 0x1C, static_cast<uint16_t>(tail + 2));
       },
       [](HookedInput& in, StandIn&) {
         EXPECT_EQ(in.buffered(), 1);
         engine::poll_input(in.e(), 0);
         EXPECT_EQ(in.buffered(), 0);
       }},
      {"the driver's position set by INT 33h",
       [](HookedInput& in, StandIn&) {
         Regs r;
         r.ax = 4;
         r.cx = 200;
         r.dx = 300;
         in.pc().int86(0x33, r);
       },
       [](HookedInput& in, StandIn&) {
         engine::track_pointer(in.e());
         EXPECT_EQ(pointer_x(in.e()), 200);
         EXPECT_EQ(pointer_y(in.e()), 300 - 40);
       }},
      {"the mouse vector turned to the engine's fallback routine and back",
       [](HookedInput& in, StandIn&) {
         in.pc().mouse_button(MouseButton::left, true);
         in.pc().interrupts.set_vector(0x33, engine::mouse_fallback_entry);
       },
       [](HookedInput& in, StandIn&) {
         // The fallback's position and no button, however quiet the driver was before.
         for (int i = 0; i < 2; ++i) {
           engine::track_pointer(in.e());
           EXPECT_EQ(pointer_x(in.e()), 320);
           EXPECT_EQ(engine::poll_input(in.e(), 0), 0);
         }
         in.pc().interrupts.set_vector(0x33, platform::MouseDriver::entry);
         EXPECT_EQ(engine::poll_input(in.e(), 0), 0x01);
       }},
      {"the pointer moved and a button pressed by the host",
       [](HookedInput& in, StandIn&) {
         in.pc().mouse_position(100, 150);
         in.pc().mouse_button(MouseButton::right, true);
       },
       [](HookedInput& in, StandIn&) {
         engine::track_pointer(in.e());
         EXPECT_EQ(pointer_x(in.e()), 100);
         EXPECT_EQ(engine::poll_input(in.e(), 1), 0x02);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HookedInput in({});
    StandIn s;
    in.pc().interrupts.install_routine(stand_in_mouse, &StandIn::mouse, &s);
    in.pc().interrupts.install_routine(stand_in_keyboard, &StandIn::keyboard, &s);
    // Quiet: nothing waits and the vectors lead to the PC's own routines.
    for (int i = 0; i < 2; ++i) {
      engine::track_pointer(in.e());
      EXPECT_EQ(engine::poll_input(in.e(), 0), 0);
    }
    c.change(in, s);
    c.check(in, s);
  }
}

}  // namespace
}  // namespace velmo::test
