/*
 * Turns the text of an option into a number or refuses it, and puts the rule it was held to into
 * words. Both directions work from the same NumberRule, so a message names the range the check
 * used.
 */
#include "app/number_option.h"

#include <charconv>

namespace velmo::app {

namespace {

bool is_digit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

std::string show(uint64_t v, bool hex) {
  if (!hex) return std::to_string(v);
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, v, 16).ptr;
  std::string s(digits, end);
  for (char& c : s) c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

}  // namespace

std::optional<uint64_t> read_number(std::string_view text, const NumberRule& rule) {
  if (rule.hex && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  // A bare "0x" is empty once its prefix is gone and is refused here.
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (!is_digit(c, rule.hex)) return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, rule.hex ? 16 : 10);
  // Digits alone can still be too large: 18446744073709551616 does not fit 64 bits and ends here.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < rule.min || value > rule.max) return std::nullopt;
  return value;
}

// A hex rule from 0 to 255 reads "a hex number from 0 to FF, with or without 0x".
std::string describe(const NumberRule& rule) {
  std::string s = rule.hex ? "a hex number" : "a decimal number";
  const bool unbounded = rule.max == std::numeric_limits<uint64_t>::max();
  s += unbounded ? " of " + show(rule.min, rule.hex) + " or more"
                 : " from " + show(rule.min, rule.hex) + " to " + show(rule.max, rule.hex);
  if (rule.hex) s += ", with or without 0x";
  return s;
}

}  // namespace velmo::app
