#include "host/headless/event_schedule.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/message_text.h"

namespace velmo::host {
namespace {

constexpr uint8_t break_bit = 0x80;
// A press or click lets go this many ticks after it went down.
constexpr uint64_t release_delay = 2;

struct NamedKey {
  std::string_view name;
  std::array<uint8_t, 2> bytes;
  size_t size;
};

constexpr std::array named_keys{
    NamedKey{"up", {0xE0, 0x48}, 2},      NamedKey{"down", {0xE0, 0x50}, 2},
    NamedKey{"left", {0xE0, 0x4B}, 2},    NamedKey{"right", {0xE0, 0x4D}, 2},
    NamedKey{"enter", {0x1C}, 1},         NamedKey{"space", {0x39}, 1},
    NamedKey{"esc", {0x01}, 1},           NamedKey{"insert", {0xE0, 0x52}, 2},
    NamedKey{"ctrl", {0x1D}, 1},          NamedKey{"kp8", {0x48}, 1},
    NamedKey{"kp2", {0x50}, 1},           NamedKey{"kp4", {0x4B}, 1},
    NamedKey{"kp6", {0x4D}, 1},           NamedKey{"kp0", {0x52}, 1},
    NamedKey{"kpenter", {0xE0, 0x1C}, 2},
};

// Letters go by their place on the keyboard: each row's make codes run left to right.
struct LetterRow {
  std::string_view letters;
  uint8_t first;
};
constexpr std::array letter_rows{
    LetterRow{"qwertyuiop", 0x10},
    LetterRow{"asdfghjkl", 0x1E},
    LetterRow{"zxcvbnm", 0x2C},
};

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::optional<uint8_t> hex_byte(std::string_view text) {
  uint8_t value = 0;
  if (text.size() != 2) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "HH,HH,..." with at least one byte.
std::optional<std::vector<uint8_t>> scan_bytes(std::string_view list) {
  std::vector<uint8_t> bytes;
  while (true) {
    size_t comma = list.find(',');
    std::optional<uint8_t> byte = hex_byte(list.substr(0, comma));
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
    if (comma == std::string_view::npos) return bytes;
    list.remove_prefix(comma + 1);
  }
}

std::optional<std::vector<uint8_t>> make_code(std::string_view name) {
  for (const NamedKey& key : named_keys) {
    if (key.name == name) {
      return std::vector<uint8_t>(key.bytes.begin(), key.bytes.begin() + key.size);
    }
  }
  if (name.size() != 1) return std::nullopt;
  char c = name[0];
  if (c == '0') return std::vector<uint8_t>{0x0B};
  if (c >= '1' && c <= '9') return std::vector<uint8_t>{static_cast<uint8_t>(0x02 + (c - '1'))};
  for (const LetterRow& row : letter_rows) {
    size_t at = row.letters.find(c);
    if (at != std::string_view::npos) {
      return std::vector<uint8_t>{static_cast<uint8_t>(row.first + at)};
    }
  }
  return std::nullopt;
}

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
  } else if (word == "quit") {
    events.push_back({tick, Quit{}});
  } else {
    line.fail("unknown event '" + printable(word) + "'");
  }
  line.finish();
}

}  // namespace

std::optional<std::vector<uint8_t>> key_bytes(std::string_view name, bool down) {
  std::string key = lowered(name);
  constexpr std::string_view raw_prefix = "scan:";
  // Raw bytes are the caller's business, so a release sends them untouched.
  if (key.starts_with(raw_prefix)) return scan_bytes(name.substr(raw_prefix.size()));
  std::optional<std::vector<uint8_t>> bytes = make_code(key);
  // The E0 prefix already has the break bit set, so it goes out unchanged.
  if (bytes && !down) {
    for (uint8_t& byte : *bytes) byte |= break_bit;
  }
  return bytes;
}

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
  // among the events of the tick they land on.
  std::stable_sort(
      events.begin(), events.end(),
      [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.tick < b.tick; });
  return events;
}

EventSchedule load_events(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(printable(path.string()) + ": cannot open");
  return parse_events(in, path.string());
}

}  // namespace velmo::host
