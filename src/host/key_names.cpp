#include "host/key_names.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace velmo::host {
namespace {

constexpr uint8_t break_bit = 0x80;

struct NamedKey {
  std::string_view name;
  std::array<uint8_t, 2> bytes;
  size_t size;
};

constexpr std::array named_keys{
    NamedKey{"up", {0xE0, 0x48}, 2},
    NamedKey{"down", {0xE0, 0x50}, 2},
    NamedKey{"left", {0xE0, 0x4B}, 2},
    NamedKey{"right", {0xE0, 0x4D}, 2},
    NamedKey{"enter", {0x1C}, 1},
    NamedKey{"space", {0x39}, 1},
    NamedKey{"esc", {0x01}, 1},
    NamedKey{"insert", {0xE0, 0x52}, 2},
    NamedKey{"ctrl", {0x1D}, 1},
    NamedKey{"kp8", {0x48}, 1},
    NamedKey{"kp2", {0x50}, 1},
    NamedKey{"kp4", {0x4B}, 1},
    NamedKey{"kp6", {0x4D}, 1},
    NamedKey{"kp0", {0x52}, 1},
    NamedKey{"kpenter", {0xE0, 0x1C}, 2},
    NamedKey{"pageup", {0xE0, 0x49}, 2},
    NamedKey{"pagedown", {0xE0, 0x51}, 2},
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
// The digit row: 1 to 9 from 02h, then 0.
constexpr std::string_view digits = "1234567890";
constexpr uint8_t first_digit = 0x02;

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
  const char c = name[0];
  const size_t digit = digits.find(c);
  if (digit != std::string_view::npos) {
    return std::vector<uint8_t>{static_cast<uint8_t>(first_digit + digit)};
  }
  for (const LetterRow& row : letter_rows) {
    size_t at = row.letters.find(c);
    if (at != std::string_view::npos) {
      return std::vector<uint8_t>{static_cast<uint8_t>(row.first + at)};
    }
  }
  return std::nullopt;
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

std::optional<std::string> key_name(std::span<const uint8_t> make) {
  for (const NamedKey& key : named_keys) {
    if (std::equal(make.begin(), make.end(), key.bytes.begin(), key.bytes.begin() + key.size)) {
      return std::string(key.name);
    }
  }
  if (make.size() != 1) return std::nullopt;
  const uint8_t code = make[0];
  if (code >= first_digit && code < first_digit + digits.size()) {
    return std::string(1, digits[code - first_digit]);
  }
  for (const LetterRow& row : letter_rows) {
    if (code >= row.first && code < row.first + row.letters.size()) {
      return std::string(1, row.letters[code - row.first]);
    }
  }
  return std::nullopt;
}

}  // namespace velmo::host
