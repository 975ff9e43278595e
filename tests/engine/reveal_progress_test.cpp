// The circle reveal tells its host each step it finishes, so that a window can show the
// circle opening: once per step, in order, with the screen as that many steps leave it, and
// without any game time passing.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/graphics/pages.h"
#include "engine/graphics/transition.h"
#include "host/headless/headless_host.h"
#include "platform/dos_files.h"
#include "support/assemble.h"

namespace velmo::test {
namespace {

using Planes = std::array<std::array<uint8_t, platform::Vga::plane_size>, 4>;

Planes screen_of(const platform::Pc& pc) {
  Planes out;
  for (int k = 0; k < 4; ++k) out[k] = pc.vga.plane(k);
  return out;
}

// Keeps the screen as it stood after the steps it is asked to watch.
class ProgressHost : public host::HeadlessHost {
 public:
  ProgressHost(std::ostream& console, std::vector<int> watched)
      : HeadlessHost({}, 1000, console), watched_(std::move(watched)) {}

  void drawing_progress(host::Machine& machine, int done, int total) override {
    calls.emplace_back(done, total);
    clocks.push_back(clock());
    for (const int w : watched_) {
      if (w == done) screens[done] = screen_of(dynamic_cast<platform::Pc&>(machine));
    }
  }

  std::vector<std::pair<int, int>> calls;
  std::vector<uint64_t> clocks;
  std::map<int, Planes> screens;

 private:
  std::vector<int> watched_;
};

// Mode 12h, page 1 all colour 10 (planes 1 and 3), then `steps` steps of the reveal.
Planes stopped_reveal(int steps) {
  std::ostringstream out;
  app::SessionOptions o;
  o.console = &out;
  o.diagnostics = &out;
  app::Session s(std::move(o));
  engine::fill_page_table(s.engine());
  platform::Regs r;
  r.ax = 0x0012;
  s.pc().int86(0x10, r);
  for (int k = 0; k < 4; ++k) {
    const uint8_t fill = (k == 1 || k == 3) ? 0xFF : 0x00;
    for (uint32_t i = 0; i < engine::layout::plane_bytes; ++i) {
      s.pc().memory.write8(engine::own_plane_segment(s.engine(), 1, k), static_cast<uint16_t>(i),
                           fill);
    }
  }
  engine::circle_reveal(s.engine(), engine::transition_area(0, 0, 639, 399, 1, 0, 0), steps);
  return screen_of(s.pc());
}

struct Run {
  std::ostringstream out;
  std::unique_ptr<ProgressHost> host;
  std::unique_ptr<app::Session> session;
  engine::ExitStatus status = engine::ExitStatus::ok;
};

// Page 1 filled with colour 10 (page 0 still black), then the transition, then waits.
std::unique_ptr<Run> reveal(const std::string& transition, std::vector<int> watched = {}) {
  auto r = std::make_unique<Run>();
  auto files = std::make_shared<platform::MemoryDirectory>();
  files->game["start.scr"] = assemble_script(
      ".code\nLET active_page = 1\nSET_COLOUR 0xA0\nFILL_BOX 0, 0, 79, 399\n"
      "LET active_page = 0\n" +
      transition + "\nWHILE 1 {\n WAIT\n}\n");
  app::SessionOptions o;
  o.command_tail = " start.scr";
  o.pc.dos.directory = files;
  o.console = &r->out;
  o.diagnostics = &r->out;
  o.keep_end_snapshot = true;
  r->host = std::make_unique<ProgressHost>(r->out, std::move(watched));
  r->session = std::make_unique<app::Session>(std::move(o), *r->host);
  r->status = r->session->run();
  return r;
}

TEST(RevealProgress, EveryStepIsReportedWithTheScreenItLeaves) {
  const std::vector<int> watched = {1, 200, 639};
  const auto run = reveal("TRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 0, 0", watched);
  // The run ends on the tick limit, in the wait after the reveal.
  ASSERT_EQ(run->status, engine::ExitStatus::limit) << run->out.str();

  // A full-screen reveal runs max (W, H) = 639 steps, each reported once, in order.
  ASSERT_EQ(run->host->calls.size(), 639u);
  for (size_t i = 0; i < run->host->calls.size(); ++i) {
    EXPECT_EQ(run->host->calls[i], std::make_pair(static_cast<int>(i + 1), 639)) << i;
  }

  // The screen at a report is exactly what that many steps draw: the reveal's own routine,
  // stopped there, on a machine of its own with the same pages.
  for (const int steps : watched) {
    SCOPED_TRACE(steps);
    EXPECT_EQ(run->host->screens.at(steps), stopped_reveal(steps));
  }
  EXPECT_NE(run->host->screens.at(1), run->host->screens.at(200));
  // The last step of the full screen leaves nothing for the final copy.
  EXPECT_EQ(run->host->screens.at(639), screen_of(run->session->pc()));
  // No game time passed while it drew.
  EXPECT_EQ(run->host->clocks.front(), run->host->clocks.back());
}

TEST(RevealProgress, NoReportsWithoutAReveal) {
  // Effects 1 and 2 draw nothing, and neither does a rectangle without an interior.
  for (const char* t : {"TRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 1, 0",
                        "TRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 2, 0"}) {
    SCOPED_TRACE(t);
    const auto run = reveal(t);
    EXPECT_TRUE(run->host->calls.empty());
  }
}

}  // namespace
}  // namespace velmo::test
