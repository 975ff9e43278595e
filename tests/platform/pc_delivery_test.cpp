// The order in which the PC hands its hardware requests to the vectors' routines: a tick goes
// out at once while interrupts are enabled; behind a cleared flag ticks and keys wait, and go
// out at the enable, the ticks first; what comes in while a routine runs waits for it to end.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/pc.h"

namespace velmo::platform {
namespace {

using Log = std::vector<std::string>;

struct Machine {
  std::ostringstream console;
  host::HeadlessHost host{{}, std::nullopt, console};
  Pc pc{PcConfig{}, host};
  Log log;
  // Run inside the tick's routine, once (a handler's own doings).
  std::function<void(Pc&)> in_tick;

  Machine() {
    constexpr FarPtr tick_at{0x0000, 0x0E00};
    constexpr FarPtr key_at{0x0010, 0x0E00};
    pc.interrupts.install_routine(tick_at, &Machine::tick_routine, this);
    pc.interrupts.install_routine(key_at, &Machine::key_routine, this);
    pc.interrupts.set_vector(0xD1, tick_at);
    pc.interrupts.set_vector(0x09, key_at);
  }
  static void tick_routine(void* self, Regs&) {
    auto& m = *static_cast<Machine*>(self);
    m.log.push_back("tick");
    if (m.in_tick) std::exchange(m.in_tick, nullptr)(m.pc);
  }
  static void key_routine(void* self, Regs&) {
    auto& m = *static_cast<Machine*>(self);
    m.log.push_back("key " + std::to_string(m.pc.in8(0x60)));
  }
};

TEST(PcDelivery, RequestsReachTheirRoutinesInOrderAndNeverNested) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> run;
    Log expected;
  };
  const Case cases[] = {
      {"enabled: at once", [](Machine& m) { m.pc.tick(); }, {"tick"}},
      {"behind a cleared flag, until the enable",
       [](Machine& m) {
         m.pc.cli();
         m.pc.tick();
         m.pc.key_byte(0x1E);
         m.pc.tick();
         m.log.push_back("sti");
         m.pc.sti();
       },
       {"sti", "tick", "tick", "key 30"}},
      {"a key and a tick that come during the tick's routine, which enables interrupts",
       [](Machine& m) {
         m.in_tick = [](Pc& pc) {
           pc.sti();
           pc.key_byte(0x1E);
           pc.tick();
         };
         m.pc.tick();
         m.pc.tick();
       },
       {"tick", "tick", "key 30", "tick"}},
      {"a key waiting from before the tick goes out behind it",
       [](Machine& m) {
         m.pc.cli();
         m.pc.key_byte(0x1E);
         m.pc.interrupts.sti();  // the flag alone: nothing is delivered yet
         m.pc.tick();
       },
       {"tick", "key 30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    c.run(m);
    EXPECT_EQ(m.log, c.expected);
  }
}

}  // namespace
}  // namespace velmo::platform
