// Expanded memory at start-up: what the engine needs of the manager, and how it ends when it
// does not get it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::ExitStatus;

Bytes let_a_5() {
  return assemble_script(".code\nLET A = 5\nEND\n");
}

// What every refused start-up leaves: the message, the status, no pages, and the machine as
// it was except for the DOS/V keyboard settings that start-up had already changed.
void expect_ems_fatal(EngineHarness& h, const ScriptRun& r) {
  EXPECT_EQ(r.status, ExitStatus::ems_error);
  EXPECT_EQ(r.console, "EMS error\r\n");
  EXPECT_NE(r.diagnostics.find("EMS error"), std::string::npos);
  platform::Pc& pc = h.session().pc();
  EXPECT_TRUE(pc.dos.exit_code().has_value());  // ended through DOS at once
  EXPECT_EQ(pc.ems.allocated_pages(), 0);
  EXPECT_EQ(pc.ems.open_handles(), 0);
  EXPECT_EQ(pc.video_bios.current_mode(), h.options.pc.initial_video_mode);
  EXPECT_EQ(pc.interrupts.get_vector(0x09), platform::BiosKeyboard::int09_entry);
  EXPECT_EQ(pc.interrupts.get_vector(0xD1), platform::Interrupts::default_handler);
  // The script never ran.
  EXPECT_EQ(r.var('A'), 0);
}

// A session of its own over a harness's directory and options, for a test that changes the
// machine before start-up.
struct OwnSession {
  OwnSession(const EngineHarness& h, app::SessionOptions o) {
    o.pc.dos.directory = h.options.pc.dos.directory;
    o.console = &console;
    o.diagnostics = &diagnostics;
    session = std::make_unique<app::Session>(std::move(o));
  }
  platform::Pc& pc() { return session->pc(); }

  std::ostringstream console;
  std::ostringstream diagnostics;
  std::unique_ptr<app::Session> session;
};

TEST(EmsStartup, EachFailingManagerFunctionEndsTheProgram) {
  struct Case {
    const char* function;
    int index;  // function 40h + index
    uint8_t status;
  };
  const Case cases[] = {
      {"40h get status", 0, 0x80},      {"41h page frame", 1, 0x84},
      {"43h allocate pages", 3, 0x87},  {"43h allocate pages", 3, 0x88},
      {"44h map handle page", 4, 0x8A}, {"44h map handle page", 4, 0x83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    platform::EmsConfig ems;
    ems.forced_status[static_cast<size_t>(c.index)] = c.status;
    EngineHarness h;
    h.options.pc.ems = ems;
    const ScriptRun r = h.run(let_a_5());
    expect_ems_fatal(h, r);
  }
}

TEST(EmsStartup, FunctionsTheStartUpDoesNotNeedMayFail) {
  platform::EmsConfig ems;
  ems.forced_status[2] = 0x80;  // 42h: the engine never asks for the free page count
  EngineHarness h;
  h.options.pc.ems = ems;
  const ScriptRun r = h.run(let_a_5());
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('A'), 5);
  EXPECT_EQ(h.session().pc().ems.allocated_pages(), 0);
}

TEST(EmsStartup, StatusOfTheReleaseAtShutdownIsIgnored) {
  platform::EmsConfig ems;
  ems.forced_status[5] = 0x80;  // 45h refuses
  EngineHarness h;
  h.options.pc.ems = ems;
  const ScriptRun r = h.run(let_a_5());
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.var('A'), 5);
  EXPECT_EQ(h.session().pc().video_bios.current_mode(), h.options.pc.initial_video_mode);
}

TEST(EmsStartup, NeedsFourFreePages) {
  struct Case {
    uint16_t total, free;
    bool enough;
  };
  for (const Case c : {Case{16, 0, false}, Case{16, 3, false}, Case{3, 3, false}, Case{4, 4, true},
                       Case{16, 4, true}, Case{64, 64, true}}) {
    SCOPED_TRACE(std::to_string(c.free) + " of " + std::to_string(c.total) + " pages free");
    platform::EmsConfig ems;
    ems.total_pages = c.total;
    ems.free_pages = c.free;
    EngineHarness h;
    h.options.pc.ems = ems;
    const ScriptRun r = h.run(let_a_5());
    if (c.enough) {
      EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
      EXPECT_EQ(r.var('A'), 5);
      EXPECT_EQ(r.console, "");
      EXPECT_EQ(h.session().pc().ems.allocated_pages(), 0);  // given back at shutdown
    } else {
      expect_ems_fatal(h, r);
    }
  }
}

TEST(EmsStartup, RefusedMappingReleasesThePagesItHadAllocated) {
  for (const int refused : {0, 1, 3}) {
    SCOPED_TRACE(refused);
    platform::EmsConfig ems;
    ems.refuse_physical_page = refused;
    EngineHarness h;
    h.options.pc.ems = ems;
    const ScriptRun r = h.run(let_a_5());
    expect_ems_fatal(h, r);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(h.session().pc().ems.mapping(k).first, -1) << k;
  }
}

TEST(EmsStartup, WithoutAManagerTheProgramDoesNotStart) {
  platform::EmsConfig ems;
  ems.present = false;
  EngineHarness h;
  h.options.pc.ems = ems;
  const ScriptRun r = h.run(let_a_5());
  expect_ems_fatal(h, r);
}

TEST(EmsStartup, DeviceNameDecidesWhetherAManagerIsThere) {
  EngineHarness h;
  h.add_file("start.scr", let_a_5());
  OwnSession own(h, h.options);
  // The name lies at offset 10 of the segment that INT 67h points into.
  const platform::FarPtr v = own.pc().interrupts.get_vector(0x67);
  own.pc().memory.write8(v.segment, 17, 'Y');  // "EMMXXXY0"
  EXPECT_EQ(own.session->run(), ExitStatus::ems_error);
  EXPECT_EQ(own.console.str(), "EMS error\r\n");
  EXPECT_EQ(own.pc().ems.allocated_pages(), 0);
}

TEST(EmsStartup, FailureComesBeforeGraphicsMouseOptionsAndHooks) {
  for (const uint8_t mode : {uint8_t{0x03}, uint8_t{0x07}}) {
    SCOPED_TRACE(int{mode});
    EngineHarness h;
    h.options.pc.ems.free_pages = 2;
    h.options.pc.initial_video_mode = mode;
    h.options.pc.shift_status = 0x0207;
    h.options.pc.mouse_driver = false;
    h.options.command_tail = " start.scr H";
    h.add_file("start.scr", let_a_5());
    const ScriptRun r = h.run_existing();
    expect_ems_fatal(h, r);
    platform::Pc& pc = h.session().pc();
    EXPECT_EQ(pc.vga.display(), platform::Vga::Display::blank);
    // The command words, the video mode and the DOS/V settings were taken first ...
    EXPECT_EQ(engine::read_string(h.session().engine(), layout::cmd_word1), "start.scr");
    EXPECT_EQ(r.byte(layout::saved_video_mode), mode);
    EXPECT_EQ(r.word(layout::saved_shift_status), 0x0207);
    // ... and stay changed: the fatal exit does not run shutdown.
    EXPECT_EQ(pc.bios_keyboard.shift_status(), 0);
    EXPECT_FALSE(pc.bios_keyboard.shift_display_shown());
    // Nothing after the expanded memory ran: no page table, no mouse set-up, no options.
    EXPECT_EQ(r.word(layout::page_plane_entry(0, 0)), 0);
    EXPECT_EQ(pc.interrupts.get_vector(0x33), platform::Interrupts::default_handler);
    EXPECT_EQ(r.byte(layout::option_he_flag), 0);
    EXPECT_EQ(r.byte(layout::option_d_flag), 0);
    EXPECT_EQ(r.byte(layout::sb::script_name), 0);
  }
}

TEST(EmsStartup, FailureNeverSetsTheGraphicsMode) {
  // Mode 12h clears video memory when it is set: the planes keep what they held.
  EngineHarness h;
  h.add_file("start.scr", let_a_5());
  app::SessionOptions failing = h.options;
  failing.pc.ems.forced_status[3] = 0x88;
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "failing" : "working");
    OwnSession own(h, fails ? failing : h.options);
    for (int k = 0; k < 4; ++k) own.pc().vga.plane(k)[3200] = static_cast<uint8_t>(0xA0 + k);
    EXPECT_EQ(own.session->run(), fails ? ExitStatus::ems_error : ExitStatus::ok);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(own.pc().vga.plane(k)[3200], fails ? 0xA0 + k : 0) << k;
  }
}

}  // namespace
}  // namespace velmo::test
