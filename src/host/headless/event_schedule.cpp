#include "host/headless/event_schedule.h"

#include "host/key_names.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/host_files.h"
#include "common/message_text.h"

namespace velmo::host {
namespace {

// A press or click lets go this many ticks after it went down.
constexpr uint64_t release_delay = 2;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> split_fields(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

// One line's fields, consumed left to right; every complaint carries the line's place.
class LineParser {
 public:
  LineParser(std::string_view file_name, size_t line_number, std::vector<std::string_view> fields)
      : file_name_(file_name), line_number_(line_number), fields_(std::move(fields)) {}

  [[noreturn]] void fail(const std::string& message) const {
    throw std::runtime_error(printable(file_name_) + ":" + std::to_string(line_number_) + ": " +
                             message);
  }

  std::string_view next(std::string_view what) {
    if (at_ >= fields_.size()) fail("missing " + std::string(what));
    return fields_[at_++];
  }

  template <typename Number>
  Number number(std::string_view what) {
    std::string_view text = next(what);
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
      fail("bad " + std::string(what) + " '" + printable(text) + "'");
    }
    return value;
  }

  // One of two words, as a flag: true for the first.
  bool choice(std::string_view what, std::string_view first, std::string_view second) {
    std::string_view word = next(what);
    if (word == first) return true;
    if (word == second) return false;
    fail("expected " + std::string(first) + " or " + std::string(second) + ", got '" +
         printable(word) + "'");
  }

  void finish() const {
    if (at_ < fields_.size()) fail("unexpected '" + printable(fields_[at_]) + "'");
  }

 private:
  std::string_view file_name_;
  size_t line_number_;
  std::vector<std::string_view> fields_;
  size_t at_ = 0;
};

MouseButton button_name(LineParser& line) {
  return line.choice("button", "left", "right") ? MouseButton::left : MouseButton::right;
}

std::string key_name(LineParser& line) {
  std::string name(line.next("key name"));
  if (!key_bytes(name, true)) line.fail("unknown key '" + printable(name) + "'");
  return name;
}

uint64_t release_tick(LineParser& line, uint64_t tick) {
  if (tick > std::numeric_limits<uint64_t>::max() - release_delay) line.fail("tick too large");
  return tick + release_delay;
}

// Appends the events of one line: one, or two for the press and release of press/click.
void parse_line(LineParser& line, EventSchedule& events) {
  uint64_t tick = line.number<uint64_t>("tick");
  std::string_view word = line.next("event");
  if (word == "key") {
    std::string name = key_name(line);
    bool down = line.choice("down|up", "down", "up");
    events.push_back({tick, KeyBytes{*key_bytes(name, down)}});
  } else if (word == "press") {
    std::string name = key_name(line);
    uint64_t up_tick = release_tick(line, tick);
    events.push_back({tick, KeyBytes{*key_bytes(name, true)}});
    events.push_back({up_tick, KeyBytes{*key_bytes(name, false)}});
  } else if (word == "mouse") {
    int x = line.number<int>("X");
    int y = line.number<int>("Y");
    events.push_back({tick, MouseMove{x, y}});
  } else if (word == "button") {
    MouseButton button = button_name(line);
    bool down = line.choice("down|up", "down", "up");
    events.push_back({tick, ButtonChange{button, down}});
  } else if (word == "click") {
    MouseButton button = button_name(line);
    uint64_t up_tick = release_tick(line, tick);
    events.push_back({tick, ButtonChange{button, true}});
    events.push_back({up_tick, ButtonChange{button, false}});
  } else if (word == "screenshot") {
    events.push_back({tick, Screenshot{std::string(line.next("file name"))}});
  } else if (word == "dump-state") {
    events.push_back({tick, DumpState{std::string(line.next("file name"))}});
  } else if (word == "snapshot") {
    events.push_back({tick, TakeSnapshot{std::string(line.next("file name"))}});
  } else if (word == "quit") {
    events.push_back({tick, Quit{}});
  } else {
    line.fail("unknown event '" + printable(word) + "'");
  }
  line.finish();
}

}  // namespace

EventSchedule parse_events(std::istream& in, std::string_view file_name) {
  EventSchedule events;
  std::string text;
  for (size_t line_number = 1; std::getline(in, text); ++line_number) {
    std::vector<std::string_view> fields = split_fields(text);
    if (fields.empty()) continue;
    LineParser line(file_name, line_number, std::move(fields));
    parse_line(line, events);
  }
  // Releases were appended right after their presses, so they keep their line's place
  // among the events of the tick they land on; a snapshot goes first in its tick.
  sort_schedule(events);
  return events;
}

void sort_schedule(EventSchedule& events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const ScheduledEvent& a, const ScheduledEvent& b) {
                     if (a.tick != b.tick) return a.tick < b.tick;
                     return starts_its_tick(a.action) && !starts_its_tick(b.action);
                   });
}

EventSchedule load_events(const std::filesystem::path& path) {
  const FileBytes file = read_regular_file(path, max_events_file);
  if (!file.ok()) throw std::runtime_error(printable(path.string()) + ": it " + file.problem);
  std::istringstream in(std::string(file.bytes.begin(), file.bytes.end()));
  return parse_events(in, path.string());
}

}  // namespace velmo::host
