// Rewind: the points a run keeps in memory hold each part's state packed, and a run started
// from one by state and place ends as the run that kept it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/state_packing.h"
#include "host/headless/event_schedule.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

app::SessionOptions route_options(const fs::path& saves, host::EventSchedule events) {
  app::SessionOptions o;
  o.pc.dos.game_dir = VELMO_DEMO_GAME_DIR;
  o.pc.dos.save_dir = saves;
  o.command_tail = " START.SCR E";
  o.events = std::move(events);
  o.max_ticks = 20000;
  o.keep_end_snapshot = true;
  return o;
}

TEST(Rewind, ARunFromARewindPointEndsAsTheRunThatKeptIt) {
  const TempDir work;
  fs::create_directories(work / "saves");
  const host::EventSchedule route =
      host::load_events(fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / "english.events");
  host::EventSchedule keeping = route;
  // A point a second, as the players keep them.
  for (uint64_t t = 0; t < 6400; t += 30) keeping.push_back({t, host::RewindPoint{}});
  host::sort_schedule(keeping);
  app::Session whole(route_options(work / "saves", keeping));
  ASSERT_EQ(whole.run(), engine::ExitStatus::ok);

  // The last 120 points are kept (two minutes of the players' one a second): the oldest still
  // there, and a late one.
  const uint64_t last = whole.host().clock();
  const uint64_t oldest = (last / 30 - 119) * 30;
  for (const uint64_t before : {oldest + 1, uint64_t{6000}}) {
    SCOPED_TRACE(before);
    const std::shared_ptr<const app::Snapshot> point = whole.rewind_before(before);
    ASSERT_NE(point, nullptr);
    EXPECT_LT(point->tick, static_cast<uint64_t>(before));
    fs::remove_all(work / "again-saves");
    fs::copy(work / "saves", work / "again-saves");
    app::SessionOptions o = route_options(work / "again-saves", route);
    o.start_snapshot = point;
    app::Session again(std::move(o));
    ASSERT_EQ(again.run(), engine::ExitStatus::ok);
    EXPECT_EQ(again.end_segment(), whole.end_segment());
    EXPECT_EQ(again.end_planes(), whole.end_planes());
  }
  // Older points are gone.
  EXPECT_EQ(whole.rewind_before(oldest), nullptr);
}

TEST(StatePacking, GivesBackWhatItPackedAndRefusesBytesItDidNotMake) {
  std::vector<uint8_t> mixed;
  mixed.reserve(1000);
  for (int i = 0; i < 1000; ++i) mixed.push_back(static_cast<uint8_t>(i * 7 % 251));
  mixed.insert(mixed.end(), 5000, 0);
  mixed.insert(mixed.end(), {1, 1, 2, 2, 2, 3});
  const std::vector<std::vector<uint8_t>> cases = {{},
                                                   {9},
                                                   {4, 4},
                                                   {4, 4, 4},
                                                   std::vector<uint8_t>(130, 6),
                                                   std::vector<uint8_t>(131, 6),
                                                   std::vector<uint8_t>(1 << 20, 0),
                                                   mixed};
  for (const std::vector<uint8_t>& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(app::unpack_bytes(app::pack_bytes(bytes)), bytes);
  }
  // A megabyte of zeros, as most of a machine's memory is, packs to a few kilobytes.
  EXPECT_LT(app::pack_bytes(std::vector<uint8_t>(1 << 20, 0)).size(), 20'000u);
  for (const std::vector<uint8_t>& damaged :
       {std::vector<uint8_t>{0x80}, std::vector<uint8_t>{0x05, 1, 2}}) {
    EXPECT_THROW(app::unpack_bytes(damaged), std::runtime_error);
  }
}

}  // namespace
}  // namespace velmo::test
