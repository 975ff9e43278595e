// Snapshots: a headless run started from one ends with the same dumps as the run that took it,
// and a file that is not a snapshot of this format, or not of this run, is refused with the
// reason, never read past its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/snapshot_file.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

const fs::path walkthrough = fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / "english.events";

// The demo along its English route, with the dumps that tell two runs apart.
Outcome play(const fs::path& dir, const std::string& name, const fs::path& events,
             const Args& more = {}) {
  fs::create_directories(dir / (name + "-saves"));
  Args args = {"run",
               "--headless",
               "--game-dir",
               VELMO_DEMO_GAME_DIR,
               "--tail",
               " START.SCR E",
               "--events",
               events.string(),
               "--save-dir",
               (dir / (name + "-saves")).string(),
               "--dump-segment",
               (dir / (name + ".seg")).string(),
               "--dump-planes",
               (dir / (name + ".planes")).string(),
               "--dump-screen",
               (dir / (name + ".png")).string()};
  args.insert(args.end(), more.begin(), more.end());
  return velmo(args, dir);
}

// The route's events with a snapshot line added, and those of its lines at or after `from`.
void write_events(const fs::path& file, uint64_t snapshot_tick, uint64_t from) {
  std::ifstream in(walkthrough);
  std::ofstream out(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || std::stoull(line) >= from) out << line << '\n';
  }
  out << snapshot_tick << " snapshot taken.snap\n";
}

TEST(Snapshot, ARunFromASnapshotEndsAsTheRunThatTookIt) {
  struct Case {
    uint64_t tick;
    bool only_later_events;  // the second run's events file holds only those from the tick on
  };
  // The first tick, one in the middle of a scene's text, one where a key is pressed, one with
  // the game's own save behind it.
  for (const Case c : {Case{0, false}, Case{1200, false}, Case{2000, true}, Case{3200, true}}) {
    SCOPED_TRACE(c.tick);
    const TempDir work;
    write_events(work / "first.events", c.tick, 0);
    write_events(work / "second.events", c.tick, c.only_later_events ? c.tick : 0);
    const Outcome first = play(work.path(), "first", work / "first.events");
    ASSERT_EQ(first.status, 0) << first.err;
    const Bytes taken = read_bytes(work / "taken.snap");
    fs::rename(work / "taken.snap", work / "start.snap");

    const Outcome second = play(work.path(), "second", work / "second.events",
                                {"--snapshot", (work / "start.snap").string()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    for (const char* dump : {".seg", ".planes", ".png"}) {
      EXPECT_EQ(read_bytes(work / (std::string("first") + dump)),
                read_bytes(work / (std::string("second") + dump)))
          << dump;
    }
    // It came to the same machine at the same tick, and took the same snapshot there.
    EXPECT_EQ(read_bytes(work / "taken.snap"), taken);
  }
}

TEST(Snapshot, ARunThatDoesNotComeWhereTheSnapshotStoodEndsWithTheReason) {
  const TempDir work;
  write_events(work / "take.events", 1200, 0);
  ASSERT_EQ(play(work.path(), "first", work / "take.events").status, 0);
  struct Case {
    Args options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--ems-pages", "20"},
       "at tick 1200 the run does not stand where the snapshot stood (its "
       "part ems differs)"},
      {{"--max-ticks", "600"}, "the run ended before tick 1200, where the snapshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Args more = {"--snapshot", (work / "taken.snap").string()};
    more.insert(more.end(), c.options.begin(), c.options.end());
    const Outcome r = play(work.path(), "second", work / "take.events", more);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A snapshot as the file holds it, for the reader's tests.
app::Snapshot small_snapshot() {
  app::Snapshot s;
  s.velmo_version = "0.1.0";
  s.tick = 77;
  s.picture.rgb.assign(std::size_t{app::SnapshotPicture::width} * app::SnapshotPicture::height * 3,
                       0x40);
  s.inputs = "3 key enter down\n5 key enter up\n";
  s.parts = {{"memory", {1, 2, 3}}, {"engine", {}}};
  return s;
}

TEST(SnapshotFile, ReadsBackWhatItWrote) {
  const app::Snapshot s = small_snapshot();
  const app::Snapshot back = app::decode_snapshot(app::encode_snapshot(s));
  EXPECT_EQ(back.velmo_version, s.velmo_version);
  EXPECT_EQ(back.tick, s.tick);
  EXPECT_EQ(back.picture.rgb, s.picture.rgb);
  EXPECT_EQ(back.inputs, s.inputs);
  ASSERT_EQ(back.parts.size(), 2u);
  EXPECT_EQ(back.parts[0].part, "memory");
  EXPECT_EQ(back.parts[0].bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(back.parts[1].part, "engine");
}

// Sets the checksum (bytes 10 to 13) right again after a change behind it, so that the reader
// meets the change itself.
void fix_checksum(Bytes& file) {
  const Bytes rest(file.begin() + 14, file.end());
  uint32_t c = 0xFFFFFFFFu;
  for (const uint8_t b : rest) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i)
    file[10 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(c >> (8 * i));
}

TEST(SnapshotFile, RefusesAnotherVersionAndDamagedBytesWithTheReason) {
  const Bytes good = app::encode_snapshot(small_snapshot());
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"another format version", [](Bytes& b) { b[8] = 2; },
       "it is a snapshot of format version 2; this velmo reads version 1 only"},
      {"no signature", [](Bytes& b) { b[0] = 'X'; }, "it is no velmo snapshot"},
      {"shorter than its head", [](Bytes& b) { b.resize(11); }, "it is no velmo snapshot"},
      {"a byte changed", [](Bytes& b) { b[b.size() / 2] ^= 1; },
       "it is damaged (its checksum is wrong)"},
      {"cut short, checksum made to fit",
       [](Bytes& b) {
         b.resize(b.size() - 1);
         fix_checksum(b);
       },
       "it is damaged: the state ends early"},
      {"a length past the end, checksum made to fit",
       [](Bytes& b) {
         // The velmo version's length.
         b[14] = 0xFF;
         b[15] = 0xFF;
         fix_checksum(b);
       },
       "it is damaged: the state ends early"},
      {"bytes behind the end, checksum made to fit",
       [](Bytes& b) {
         b.push_back(0);
         fix_checksum(b);
       },
       "it is damaged: bytes are left over at its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = good;
    c.change(file);
    try {
      app::decode_snapshot(file);
      ADD_FAILURE() << "read";
    } catch (const app::SnapshotRefused& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(SnapshotFile, ARefusedFileIsAUsageErrorThatNamesIt) {
  const TempDir work;
  Bytes other = app::encode_snapshot(small_snapshot());
  other[8] = 9;
  work.write("other.snap", other);
  const Outcome r = velmo({"run", "--headless", "--game-dir", VELMO_DEMO_GAME_DIR, "--snapshot",
                           (work / "other.snap").string(), "START.SCR"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "velmo: " + (work / "other.snap").string() +
                       ": it is a snapshot of format version 9; this velmo reads version 1 only\n");
}

}  // namespace
}  // namespace velmo::test
