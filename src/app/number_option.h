#pragma once
// The one reading of a number given on the command line. Every number option takes its value
// through it, so that "010" is ten, "-1" is refused instead of wrapping round, and a bad value
// is named with what the option takes.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::app {

struct NumberRule {
  uint64_t min = 0;
  uint64_t max = std::numeric_limits<uint64_t>::max();
  // Hex for values that are hex by nature (a key byte): digits with or without "0x".
  bool hex = false;
};

// The value of `text`: decimal digits only (or hex digits, see NumberRule), no sign, no
// blanks, within the rule's range. Nothing when `text` is anything else.
std::optional<uint64_t> read_number(std::string_view text, const NumberRule& rule);

// What the rule takes, for a usage message: "a decimal number from 0 to 2048".
std::string describe(const NumberRule& rule);

}  // namespace velmo::app
