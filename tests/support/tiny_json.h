#pragma once
// A strict reader of JSON text, small enough to trust, for tests of output meant for scripts:
// it refuses anything that is not one valid JSON value, and keeps object members in order.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::test {

struct Json {
  enum class Type { null, boolean, number, string, array, object } type = Type::null;
  double number = 0;
  std::string text;  // a string's characters (\u00XX escapes as that byte), or true/false
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  const Json* member(std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// The value of `text`, or nothing (with the reason in `error`) when it is not valid JSON.
std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);

}  // namespace velmo::test
