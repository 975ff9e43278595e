// The tick counters that INT D1h advances, the timed wait and the idle step that paces the
// animations. The routines run on a machine whose handlers are hooked as start-up hooks them;
// the headless clock moves one tick per wait-loop iteration.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/animation.h"
#include "engine/services/ticks.h"
#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::anim_service;
using engine::wait_ticks;
using platform::FarPtr;
using platform::Regs;

// A routine for the vector that hook_interrupts replaces, counting the calls that reach it.
void count_call(void* counter, Regs&) {
  ++*static_cast<int*>(counter);
}
constexpr FarPtr previous_tick_vector{0x0100, 0x0B00};

class HookedTicks {
 public:
  explicit HookedTicks(host::EventSchedule events = {}) {
    app::SessionOptions o;
    o.events = std::move(events);
    o.console = &console_;
    o.diagnostics = &diagnostics_;
    session_ = std::make_unique<app::Session>(std::move(o));
    pc().interrupts.install_routine(previous_tick_vector, count_call, &previous_calls);
    pc().interrupts.set_vector(0xD1, previous_tick_vector);
    engine::hook_interrupts(e());
  }

  engine::Engine& e() { return session_->engine(); }
  platform::Pc& pc() { return session_->pc(); }
  uint64_t clock() const { return session_->host().clock(); }

  uint32_t tick_a() const { return session_->engine().ds.dword(layout::tick_a); }
  uint32_t tick_b() const { return session_->engine().ds.dword(layout::tick_b); }
  void set_anim_period(uint16_t n) { e().ds.set_word(layout::anim_period, n); }
  void set_mode_flags(uint8_t f) { e().ds.set_byte(layout::sb::mode_flags, f); }
  // Ticks that pass while the engine does something else than wait.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) pc().tick();
  }

  int previous_calls = 0;

 private:
  std::ostringstream console_;
  std::ostringstream diagnostics_;
  std::unique_ptr<app::Session> session_;
};

TEST(TickHandler, CountsBothCountersAndCarriesIntoTheHighWord) {
  struct Case {
    uint32_t start, after;
  };
  const Case cases[] = {{0, 1},
                        {0x0000FFFF, 0x00010000},
                        {0x0001FFFF, 0x00020000},
                        {0x1234FFFE, 0x1234FFFF},
                        {0xFFFFFFFF, 0}};
  // Each counter on its own: tick_b starts where the next case's tick_a does.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case a = cases[i];
    const Case b = cases[(i + 1) % std::size(cases)];
    SCOPED_TRACE(a.start);
    HookedTicks t;
    t.e().ds.set_dword(layout::tick_a, a.start);
    t.e().ds.set_dword(layout::tick_b, b.start);
    t.ticks(1);
    EXPECT_EQ(t.tick_a(), a.after);
    EXPECT_EQ(t.tick_b(), b.after);
    EXPECT_EQ(engine::read_tick_a(t.e()), a.after);
    EXPECT_EQ(engine::read_tick_b(t.e()), b.after);
  }
}

TEST(TickHandler, DoesNotChainAndStopsWhenUnhooked) {
  HookedTicks t;
  EXPECT_EQ(t.pc().interrupts.get_vector(0xD1), engine::tick_handler_entry);
  t.ticks(3);
  EXPECT_EQ(t.tick_a(), 3u);
  EXPECT_EQ(t.previous_calls, 0);
  engine::unhook_interrupts(t.e());
  EXPECT_EQ(t.pc().interrupts.get_vector(0xD1), previous_tick_vector);
  t.ticks(2);
  EXPECT_EQ(t.tick_a(), 3u);
  EXPECT_EQ(t.tick_b(), 3u);
  EXPECT_EQ(t.previous_calls, 2);
}

TEST(TickCounters, ResetClearsBothWordsOfOneCounter) {
  HookedTicks t;
  t.e().ds.set_dword(layout::tick_a, 0x00030007);
  t.e().ds.set_dword(layout::tick_b, 0x00040009);
  engine::reset_tick_a(t.e());
  EXPECT_EQ(t.tick_a(), 0u);
  EXPECT_EQ(t.tick_b(), 0x00040009u);
  engine::reset_tick_b(t.e());
  EXPECT_EQ(t.tick_b(), 0u);
  EXPECT_EQ(engine::read_tick_b(t.e()), 0u);
}

TEST(WaitTicks, LastsADelayInQuarterTicksPlusOne) {
  struct Case {
    uint16_t n;
    uint64_t ticks;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{7, 2}, Case{8, 3},
                       Case{100, 26}, Case{65535, 16384}}) {
    SCOPED_TRACE(c.n);
    HookedTicks t;
    t.e().ds.set_dword(layout::tick_a, 0x00020000);  // a high word is no head start
    wait_ticks(t.e(), c.n);
    EXPECT_EQ(t.clock(), c.ticks);
    EXPECT_EQ(t.tick_a(), c.ticks);
  }
}

TEST(WaitTicks, ZeroReturnsWithoutResettingOrStepping) {
  HookedTicks t;
  t.ticks(5);
  wait_ticks(t.e(), 0);
  EXPECT_EQ(t.clock(), 0u);
  EXPECT_EQ(t.tick_a(), 5u);
  EXPECT_EQ(t.tick_b(), 5u);  // anim_period is 1: an idle step would have reset it
}

TEST(WaitTicks, RunsTheIdleStepOnEveryIteration) {
  HookedTicks t;
  t.ticks(5);
  wait_ticks(t.e(), 8);
  EXPECT_EQ(t.clock(), 3u);
  // Period 1: the step after the last tick consumed it.
  EXPECT_EQ(t.tick_b(), 0u);
  // The same wait with the animations frozen leaves tick_b counting.
  HookedTicks frozen;
  frozen.set_mode_flags(0x02);
  frozen.ticks(5);
  wait_ticks(frozen.e(), 8);
  EXPECT_EQ(frozen.tick_b(), 8u);
}

TEST(WaitTicks, NeitherKeysNorButtonsEndItEarly) {
  HookedTicks t({{1, host::KeyBytes{{0x1C}}},
                 {1, host::ButtonChange{host::MouseButton::left, true}},
                 {2, host::KeyBytes{{0x01}}},
                 {2, host::ButtonChange{host::MouseButton::right, true}}});
  wait_ticks(t.e(), 40);
  EXPECT_EQ(t.clock(), 11u);
  EXPECT_EQ(t.e().ds.byte(layout::key_state), 0x30);
}

TEST(IdleStep, StepsAtMostOncePerPeriod) {
  HookedTicks t;
  t.set_anim_period(3);
  for (int tick = 0; tick < 2; ++tick) {
    t.ticks(1);
    for (int i = 0; i < 50; ++i) anim_service(t.e());
  }
  EXPECT_EQ(t.tick_b(), 2u);  // a hundred calls within two ticks: no step
  t.ticks(1);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 0u);  // the first call after the third tick steps and resets
  t.ticks(2);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 2u);
}

TEST(IdleStep, TicksWithoutIdleStepsAreNotMadeUp) {
  HookedTicks t;
  t.set_anim_period(2);
  t.ticks(7);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 0u);  // reset, not reduced by one period
  anim_service(t.e());
  t.ticks(1);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 1u);
}

TEST(IdleStep, PeriodZeroStepsOnEveryCall) {
  HookedTicks t;
  t.set_anim_period(0);
  for (int i = 0; i < 3; ++i) {
    t.ticks(i + 1);
    anim_service(t.e());
    EXPECT_EQ(t.tick_b(), 0u) << i;
  }
}

TEST(IdleStep, FrozenAnimationsNeverStepAndTickBKeepsCounting) {
  for (const uint16_t period : {uint16_t{0}, uint16_t{1}, uint16_t{3}}) {
    SCOPED_TRACE(period);
    HookedTicks t;
    t.set_anim_period(period);
    t.set_mode_flags(0x02 | 0x01 | 0x04);
    for (int i = 0; i < 10; ++i) {
      t.ticks(1);
      anim_service(t.e());
    }
    EXPECT_EQ(t.tick_b(), 10u);
  }
  // Other bits do not freeze them.
  HookedTicks t;
  t.set_mode_flags(0xFD);
  t.ticks(4);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 0u);
}

TEST(IdleStep, ComparesOnlyTheLowWordOfTickB) {
  HookedTicks t;
  t.set_anim_period(3);
  t.e().ds.set_dword(layout::tick_b, 0x00070002);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 0x00070002u);
  t.ticks(1);
  anim_service(t.e());
  EXPECT_EQ(t.tick_b(), 0u);  // both words reset
}

// A script that polls through the data space, never waiting: the clock moves by the floor alone,
// so what it waits for arrives, at the tick the schedule names.
TEST(TurnFloor, ABusyLoopSeesTheTicksAndKeysOfTheSchedule) {
  struct Case {
    const char* what;
    const char* loop;
    host::EventSchedule events;
    uint64_t clock;
  };
  const std::vector<Case> cases = {
      {"tick_a", "WHILE byte(tick_a, 0) < 3 { }", {}, 3},
      {"key_state, Enter",
       "WHILE (byte(key_state, 0) & 16) == 0 { }",
       {{5, host::KeyBytes{{0x1C}}}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h;
    h.options.events = c.events;
    h.options.turns_per_tick = 20;
    h.options.max_turns = 100'000;
    const ScriptRun r =
        h.run(assemble_script(std::string(".code\n") + c.loop + "\nLET A = 1\nEND\n"));
    EXPECT_EQ(r.status, engine::ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), 1);
    EXPECT_EQ(h.session().host().clock(), c.clock);
  }
}

}  // namespace
}  // namespace velmo::test
