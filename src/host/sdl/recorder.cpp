#include "host/sdl/recorder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/message_text.h"
#include "host/key_names.h"

namespace velmo::host::sdl {

namespace {

constexpr uint8_t break_bit = 0x80;

// As key_bytes reads raw bytes: "HH,HH".
std::string scan_list(std::span<const uint8_t> bytes) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string out;
  for (const uint8_t b : bytes) {
    if (!out.empty()) out += ',';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

Recorder::Recorder(std::ostream& out, std::string_view script) : out_(out) {
  out_ << "# velmo recording of " << printable(script) << "\n"
       << "# replay: velmo run --headless --events THIS_FILE with the same script, words and "
          "options\n";
  out_.flush();
}

void Recorder::key(uint64_t tick, std::span<const uint8_t> bytes, bool down) {
  // A name gives its make bytes pressed and their break bytes released, so the name is looked
  // up by the make bytes this release stands for.
  std::vector<uint8_t> make(bytes.begin(), bytes.end());
  if (!down) {
    for (uint8_t& b : make) {
      if (b != 0xE0) b = static_cast<uint8_t>(b & ~break_bit);
    }
  }
  std::optional<std::string> name = key_name(make);
  if (name) {
    std::optional<std::vector<uint8_t>> named = key_bytes(*name, down);
    if (!named || !std::equal(named->begin(), named->end(), bytes.begin(), bytes.end())) {
      name.reset();
    }
  }
  out_ << tick << " key ";
  if (name) {
    out_ << *name;
  } else {
    out_ << "scan:" << scan_list(bytes);
  }
  out_ << (down ? " down\n" : " up\n");
  out_.flush();
}

void Recorder::mouse(uint64_t tick, int x, int y) {
  out_ << tick << " mouse " << x << ' ' << y << '\n';
  out_.flush();
}

void Recorder::button(uint64_t tick, MouseButton button, bool down) {
  out_ << tick << " button " << (button == MouseButton::left ? "left" : "right")
       << (down ? " down\n" : " up\n");
  out_.flush();
}

void Recorder::quit(uint64_t tick) {
  out_ << tick << " quit\n";
  out_.flush();
}

void Recorder::snapshot(uint64_t tick, const std::filesystem::path& file) {
  const std::string name = file.string();
  if (name.find_first_of(" \t\r\v\f#") != std::string::npos ||
      name.find('\n') != std::string::npos) {
    return note(tick, "snapshot " + name);
  }
  out_ << tick << " snapshot " << name << '\n';
  out_.flush();
}

void Recorder::note(uint64_t tick, std::string_view text) {
  out_ << "# " << tick << ' ' << printable(text) << '\n';
  out_.flush();
}

void Recorder::delivered(uint64_t tick, const LiveInput& input) {
  if (const auto* key = std::get_if<KeyBytes>(&input)) {
    // No bytes reached the machine (a schedule built by hand may hold such a key).
    if (key->bytes.empty()) return;
    this->key(tick, key->bytes, (key->bytes.back() & break_bit) == 0);
  } else if (const auto* move = std::get_if<MouseMove>(&input)) {
    mouse(tick, move->x, move->y);
  } else if (const auto* change = std::get_if<ButtonChange>(&input)) {
    button(tick, change->button, change->down);
  }
}

}  // namespace velmo::host::sdl
