#include "host/headless/event_schedule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "support/temp_dir.h"

namespace velmo::host {

// Readable failure messages for the event types.
void PrintTo(const ScheduledEvent& event, std::ostream* out) {
  *out << "{tick " << event.tick << ": ";
  std::visit(
      [out](const auto& action) {
        using Action = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<Action, KeyBytes>) {
          *out << "key";
          for (uint8_t byte : action.bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", byte);
            *out << hex;
          }
        } else if constexpr (std::is_same_v<Action, MouseMove>) {
          *out << "mouse " << action.x << "," << action.y;
        } else if constexpr (std::is_same_v<Action, ButtonChange>) {
          *out << "button " << static_cast<int>(action.button) << (action.down ? " down" : " up");
        } else if constexpr (std::is_same_v<Action, Screenshot>) {
          *out << "screenshot " << action.file;
        } else if constexpr (std::is_same_v<Action, DumpState>) {
          *out << "dump-state " << action.file;
        } else if constexpr (std::is_same_v<Action, TakeSnapshot>) {
          *out << "snapshot " << action.file;
        } else if constexpr (std::is_same_v<Action, RewindPoint>) {
          *out << "rewind point";
        } else {
          *out << "quit";
        }
      },
      event.action);
  *out << "}";
}

namespace {

EventSchedule parse(const std::string& text) {
  std::istringstream in(text);
  return parse_events(in, "run.events");
}

ScheduledEvent key(uint64_t tick, std::vector<uint8_t> bytes) {
  return {tick, KeyBytes{std::move(bytes)}};
}

struct LineCase {
  std::string line;
  EventSchedule events;
};

TEST(ParseEvents, EachLineGivesItsEvents) {
  const uint64_t last_tick = std::numeric_limits<uint64_t>::max();
  const LineCase cases[] = {
      {"5 key up down", {key(5, {0xE0, 0x48})}},
      {"5 key A up", {key(5, {0x9E})}},
      {"3 key scan:e0,2a up", {key(3, {0xE0, 0x2A})}},
      {"7 press right", {key(7, {0xE0, 0x4D}), key(9, {0xE0, 0xCD})}},
      {"0 press scan:1D", {key(0, {0x1D}), key(2, {0x1D})}},
      {"1 mouse 320 -5", {{1, MouseMove{320, -5}}}},
      {"2 button right down", {{2, ButtonChange{MouseButton::right, true}}}},
      {"2 button left up", {{2, ButtonChange{MouseButton::left, false}}}},
      {"4 click left",
       {{4, ButtonChange{MouseButton::left, true}}, {6, ButtonChange{MouseButton::left, false}}}},
      {"9 screenshot out/shot.png", {{9, Screenshot{"out/shot.png"}}}},
      {"9 dump-state state.bin", {{9, DumpState{"state.bin"}}}},
      {"9 snapshot at-9.snap", {{9, TakeSnapshot{"at-9.snap"}}}},
      // First in its tick, before the input of an earlier line.
      {"9 press a\n9 snapshot s.snap\n8 quit",
       {{8, Quit{}}, {9, TakeSnapshot{"s.snap"}}, {9, KeyBytes{{0x1E}}}, {11, KeyBytes{{0x9E}}}}},
      {"12 quit", {{12, Quit{}}}},
      {" \t 12\tquit \r", {{12, Quit{}}}},
      {"12 quit# at once", {{12, Quit{}}}},
      {"007 quit", {{7, Quit{}}}},
      {std::to_string(last_tick) + " quit", {{last_tick, Quit{}}}},
      {"# only a comment", {}},
      {"   ", {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse(c.line), c.events);
  }
}

TEST(ParseEvents, OrdersByTickAndKeepsFileOrderWithinATick) {
  EventSchedule events = parse(
      "# a comment line\n"
      "\n"
      "4 mouse 1 1\n"
      "0 press a      # a's release lands on tick 2\n"
      "2 mouse 2 2\n"
      "1 click right\n"
      "2 quit\n"
      "0 mouse 0 0\n");
  EventSchedule expected = {
      key(0, {0x1E}),
      {0, MouseMove{0, 0}},
      {1, ButtonChange{MouseButton::right, true}},
      key(2, {0x9E}),
      {2, MouseMove{2, 2}},
      {2, Quit{}},
      {3, ButtonChange{MouseButton::right, false}},
      {4, MouseMove{1, 1}},
  };
  EXPECT_EQ(events, expected);
}

struct ErrorCase {
  std::string line;
  std::string message;
};

TEST(ParseEvents, ErrorsNameTheFileAndLine) {
  const ErrorCase cases[] = {
      {"x quit", "bad tick 'x'"},
      {"-1 quit", "bad tick '-1'"},
      {"+1 quit", "bad tick '+1'"},
      {"18446744073709551616 quit", "bad tick '18446744073709551616'"},
      {"18446744073709551614 press a", "tick too large"},
      {"5", "missing event"},
      {"5 jump", "unknown event 'jump'"},
      {"5 Quit", "unknown event 'Quit'"},
      {"5 key", "missing key name"},
      {"5 key f13 down", "unknown key 'f13'"},
      {"5 press scan:E0,4", "unknown key 'scan:E0,4'"},
      {"5 key a", "missing down|up"},
      {"5 key a sideways", "expected down or up, got 'sideways'"},
      {"5 mouse 10", "missing Y"},
      {"5 mouse 10 ten", "bad Y 'ten'"},
      {"5 mouse 1.5 2", "bad X '1.5'"},
      {"5 mouse 99999999999 2", "bad X '99999999999'"},
      {"5 button middle down", "expected left or right, got 'middle'"},
      {"5 button left", "missing down|up"},
      {"5 click", "missing button"},
      {"5 screenshot", "missing file name"},
      {"5 dump-state # no name", "missing file name"},
      {"5 snapshot", "missing file name"},
      {"5 quit now", "unexpected 'now'"},
      {"5 press a down", "unexpected 'down'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Comment and blank lines count: the bad line is the third.
    try {
      parse("# header\n\n" + c.line + "\n1 quit\n");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "run.events:3: " + c.message);
    }
  }
}

TEST(LoadEvents, ReadsAFileAndRefusesAMissingOne) {
  test::TempDir dir;
  dir.write("run.events", "3 press enter\n1 quit\n");
  EventSchedule expected = {{1, Quit{}}, key(3, {0x1C}), key(5, {0x9C})};
  EXPECT_EQ(load_events(dir / "run.events"), expected);

  dir.write("bad.events", "1 quit\n2 fly\n");
  try {
    load_events(dir / "bad.events");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), (dir / "bad.events").string() + ":2: unknown event 'fly'");
  }
  EXPECT_THROW(load_events(dir / "missing.events"), std::runtime_error);
}

}  // namespace
}  // namespace velmo::host
