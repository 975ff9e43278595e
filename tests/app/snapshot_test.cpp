// Snapshots: a headless run started from one reads the machine's states, the interpreter's
// place among them, and ends with the same dumps as the run that took it, from any wait point
// along both routes of the demo; a file that is not a snapshot of this format, or does not fit
// the machine, is refused with the reason, never read past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/snapshot_file.h"
#include "app/snapshot_run.h"
#include "engine/layout.h"
#include "engine/place.h"
#include "platform/dos_files.h"
#include "support/run_velmo.h"
#include "support/snapshot_place.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

fs::path route_events(const std::string& route) {
  return fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / (route + ".events");
}

// The demo along a route, with the dumps that tell two runs apart.
Outcome play(const fs::path& dir, const std::string& name, const fs::path& events,
             const fs::path& saves, const Args& more = {},
             const fs::path& game = VELMO_DEMO_GAME_DIR) {
  Args args = {"run",
               "--headless",
               "--game-dir",
               game.string(),
               "--tail",
               " START.SCR E",
               "--events",
               events.string(),
               "--max-ticks",
               "20000",
               "--save-dir",
               saves.string(),
               "--dump-segment",
               (dir / (name + ".seg")).string(),
               "--dump-planes",
               (dir / (name + ".planes")).string(),
               "--dump-state",
               (dir / (name + ".state")).string()};
  args.insert(args.end(), more.begin(), more.end());
  return velmo(args, dir);
}

// The route's lines, and the tick of its last.
uint64_t copy_route(const std::string& route, std::ostream& out) {
  std::ifstream in(route_events(route));
  uint64_t last = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    out << line << '\n';
    last = std::stoull(line);
  }
  return last;
}

// What a snapshot's place says of where the game stood, in the words of the cases the test
// must meet.
std::set<std::string> place_cases(const app::Snapshot& s) {
  std::map<std::string, std::vector<uint8_t>> parts;
  for (const platform::NamedState& p : s.parts) parts[p.part] = p.bytes;
  const std::vector<engine::Place> r = snapshot_place(s);
  std::set<std::string> cases;
  bool in_loop = false;
  for (const engine::Place& p : r) {
    using K = engine::PlaceKind;
    if (p.kind == K::while_body) in_loop = true;
    if (p.kind == K::procedure && in_loop) cases.insert("a procedure called in a loop");
    if (p.kind == K::menu) cases.insert("a menu");
    if (p.kind == K::hotkey) cases.insert("a hot-key block");
    if (p.kind == K::narrow_character || p.kind == K::wide_character)
      cases.insert("a character's delay in a text");
    if (p.kind == K::fade) cases.insert("a fade");
  }
  // The demo's pages wait in a procedure's loop of WAIT 1 for the key.
  if (r.size() >= 2 && r[r.size() - 2].kind == engine::PlaceKind::then_wait) cases.insert("a WAIT");
  if (r.size() >= 4 && r[r.size() - 4].kind == engine::PlaceKind::procedure &&
      r[r.size() - 3].kind == engine::PlaceKind::while_body)
    cases.insert("a text page's wait for the key");
  // A script other than the first runs, not called: CHAIN started it.
  const std::vector<uint8_t>& memory = parts.at("memory");
  const std::size_t name = 0x10 * engine::layout::data_segment + engine::layout::sb::script_name;
  const std::string script(memory.begin() + static_cast<std::ptrdiff_t>(name),
                           memory.begin() + static_cast<std::ptrdiff_t>(name) + 9);
  const bool called = std::any_of(r.begin(), r.end(), [](const engine::Place& p) {
    return p.kind == engine::PlaceKind::call_script;
  });
  if (script != "START.SCR" && !called) cases.insert("after a chain");
  return cases;
}

// Every `step` ticks along both routes a snapshot is taken; a run from each, given the route's
// events, ends with the dumps of the route played through, and the points cover every kind of
// place the demo has.
TEST(Snapshot, ARunFromASnapshotEndsAsTheRunThatTookIt) {
  constexpr uint64_t step = 211;
  // Beside the grid: where the English route's Enter at a page's wait runs the hot-key block
  // bound to it (it waits for the key's release).
  const std::map<std::string, std::vector<uint64_t>> more = {{"english", {4232}}, {"japanese", {}}};
  std::set<std::string> met;
  for (const std::string route : {"english", "japanese"}) {
    SCOPED_TRACE(route);
    const TempDir work;
    std::ofstream events(work / "route.events");
    const uint64_t last = copy_route(route, events);
    events.close();
    std::ofstream taking(work / "taking.events");
    copy_route(route, taking);
    std::vector<uint64_t> ticks;
    for (uint64_t t = 0; t < last; t += step) ticks.push_back(t);
    ticks.insert(ticks.end(), more.at(route).begin(), more.at(route).end());
    for (const uint64_t t : ticks) taking << t << " snapshot at" << t << ".snap\n";
    taking.close();
    fs::create_directories(work / "saves");
    const Outcome whole = play(work.path(), "whole", work / "taking.events", work / "saves");
    ASSERT_EQ(whole.status, 0) << whole.err;

    for (const uint64_t t : ticks) {
      SCOPED_TRACE(t);
      const fs::path file = work / ("at" + std::to_string(t) + ".snap");
      const app::Snapshot taken = app::read_snapshot_file(file);
      // Taken at the tick asked for, or put off to the next wait point.
      EXPECT_GE(taken.tick, t);
      for (const std::string& c : place_cases(taken)) met.insert(c);
      // The player's files stay as the whole run left them.
      fs::remove_all(work / "loaded-saves");
      fs::copy(work / "saves", work / "loaded-saves");
      const Outcome loaded = play(work.path(), "loaded", work / "route.events",
                                  work / "loaded-saves", {"--snapshot", file.string()});
      ASSERT_EQ(loaded.status, 0) << loaded.err;
      EXPECT_EQ(loaded.err, "");
      for (const char* dump : {".seg", ".planes", ".state"}) {
        EXPECT_EQ(read_bytes(work / (std::string("whole") + dump)),
                  read_bytes(work / (std::string("loaded") + dump)))
            << dump;
      }
    }
  }
  EXPECT_EQ(met,
            (std::set<std::string>{"a character's delay in a text", "a procedure called in a loop",
                                   "a menu", "a hot-key block", "a WAIT",
                                   "a text page's wait for the key", "after a chain", "a fade"}));
}

// The English route played through as "whole" with its events in taking.events, taking
// taken.snap at `tick`; the game's saves in saves/.
void take_english_snapshot(const TempDir& work, uint64_t tick) {
  std::ofstream taking(work / "taking.events");
  copy_route("english", taking);
  taking << tick << " snapshot taken.snap\n";
  taking.close();
  fs::create_directories(work / "saves");
  const Outcome whole = play(work.path(), "whole", work / "taking.events", work / "saves");
  ASSERT_EQ(whole.status, 0) << whole.err;
}

// A run from a snapshot goes on from its states alone: the input before its tick is not played
// again (a snapshot whose input was taken out ends the same), and an events file that holds
// only the lines from the tick on ends as the whole route.
TEST(Snapshot, ARunFromASnapshotGoesOnFromItsStatesAlone) {
  const TempDir work;
  take_english_snapshot(work, 2000);
  std::ifstream in(work / "taking.events");
  std::ofstream later(work / "later.events");
  for (std::string line; std::getline(in, line);)
    if (std::stoull(line) >= 2000) later << line << '\n';
  later.close();
  app::Snapshot taken = app::read_snapshot_file(work / "taken.snap");
  ASSERT_NE(taken.inputs, "");
  taken.inputs.clear();
  work.write("without-input.snap", app::encode_snapshot(taken));
  const Outcome loaded = play(work.path(), "loaded", work / "later.events", work / "saves",
                              {"--snapshot", (work / "without-input.snap").string()});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(read_bytes(work / "whole.seg"), read_bytes(work / "loaded.seg"));
  EXPECT_EQ(read_bytes(work / "whole.planes"), read_bytes(work / "loaded.planes"));
}

// Other options, or another game of the same files and options (its first script differs by
// one byte), are refused at the start with the reason; a copy of the same game in a folder of
// another name goes on from the snapshot and ends as the run that took it.
TEST(Snapshot, ASnapshotOfAnotherMachineOrGameIsRefusedWithTheReason) {
  const TempDir work;
  take_english_snapshot(work, 1200);
  fs::copy(VELMO_DEMO_GAME_DIR, work / "same-game");
  fs::copy(VELMO_DEMO_GAME_DIR, work / "other-game");
  Bytes script = read_bytes(work / "other-game" / "START.SCR");
  script[script.size() / 2] ^= 0x01;
  work.write("other-game/START.SCR", script);
  const std::string snap = (work / "taken.snap").string();
  const struct {
    const char* what;
    Args more;
    fs::path game;
    std::string message;
  } refused[] = {
      {"more expanded memory",
       {"--ems-pages", "20"},
       VELMO_DEMO_GAME_DIR,
       "velmo: the snapshot does not fit this machine (the part ems"},
      {"another game",
       {},
       work / "other-game",
       "velmo: " + snap +
           ": it is a snapshot of another game (its first script START.SCR has other bytes than "
           "this game's START.SCR)\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    Args more = {"--snapshot", snap};
    more.insert(more.end(), c.more.begin(), c.more.end());
    const Outcome r =
        play(work.path(), "other", work / "taking.events", work / "saves", more, c.game);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
  }
  const Outcome moved = play(work.path(), "moved", work / "taking.events", work / "saves",
                             {"--snapshot", snap}, work / "same-game");
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(read_bytes(work / "whole.seg"), read_bytes(work / "moved.seg"));
}

// A snapshot as the file holds it, for the reader's tests.
app::Snapshot small_snapshot() {
  app::Snapshot s;
  s.velmo_version = "0.1.0";
  s.game = {"START.SCR", 4096, 0xC0FFEE01u};
  s.tick = 77;
  s.turns = 123'456'789'012;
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
  EXPECT_EQ(back.game.script, s.game.script);
  EXPECT_EQ(back.game.script_size, s.game.script_size);
  EXPECT_EQ(back.game.script_crc, s.game.script_crc);
  EXPECT_EQ(back.tick, s.tick);
  EXPECT_EQ(back.turns, s.turns);
  EXPECT_EQ(back.picture.rgb, s.picture.rgb);
  EXPECT_EQ(back.inputs, s.inputs);
  ASSERT_EQ(back.parts.size(), 2u);
  EXPECT_EQ(back.parts[0].part, "memory");
  EXPECT_EQ(back.parts[0].bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(back.parts[1].part, "engine");
}

// F9 in the window and the page: a snapshot is of the game whose first script has its bytes,
// wherever that game's folder is; one byte changed makes another game, refused with the file's
// name.
TEST(SnapshotFile, ALoadTellsTheGameByItsFirstScriptsBytes) {
  const auto folder = [](Bytes script) {
    platform::MemoryDirectory d;
    d.game["START.SCR"] = std::move(script);
    d.game["SHARED.DAT"] = {9, 9};
    return d;
  };
  platform::MemoryDirectory taken = folder({1, 2, 3, 4});
  platform::MemoryDirectory copy = folder({1, 2, 3, 4});
  platform::MemoryDirectory other = folder({1, 2, 7, 4});
  app::Snapshot s = small_snapshot();
  s.game = app::game_of(taken, " start.scr E");
  EXPECT_EQ(s.game.script, "start.scr");
  EXPECT_EQ(s.game.script_size, 4u);
  const TempDir work;
  work.write("s.snap", app::encode_snapshot(s));
  EXPECT_EQ(app::load_problem(work / "s.snap", app::game_of(copy, " START.SCR")), "");
  EXPECT_EQ(app::load_problem(work / "s.snap", app::game_of(other, " START.SCR E")),
            (work / "s.snap").string() +
                ": it is a snapshot of another game (its first script start.scr has other bytes "
                "than this game's START.SCR)");
  // Nor is a game that has no such script the same.
  EXPECT_NE(app::load_problem(work / "s.snap", app::game_of(copy, " OTHER.SCR")), "");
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
      {"the first format version, which held no place", [](Bytes& b) { b[8] = 1; },
       "it is a snapshot of format version 1; this velmo reads version 2 only"},
      {"a later format version", [](Bytes& b) { b[8] = 3; },
       "it is a snapshot of format version 3; this velmo reads version 2 only"},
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
                       ": it is a snapshot of format version 9; this velmo reads version 2 only\n");
}

}  // namespace
}  // namespace velmo::test
