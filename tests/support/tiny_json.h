#pragma once
// A strict reader of JSON text, small enough to trust, for tests of output meant for scripts:
// it refuses anything that is not one valid JSON value, and keeps object members in order.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::test {

struct Json {
  enum class Type { null, boolean, number, string, array, object } type = Type::null;
  double number = 0;
  std::string text;  // a string's characters (\u00XX escapes as that byte), or true/false
  std::vector<Json> items;
  // An object's members in order: keys[i] names values[i]. (Two vectors, since a pair holding
  // the type being defined does not compile with every standard library.)
  std::vector<std::string> keys;
  std::vector<Json> values;

  const Json* member(std::string_view key) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return &values[i];
    }
    return nullptr;
  }
};

// The value of `text`, or nothing (with the reason in `error`) when it is not valid JSON.
std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);

}  // namespace velmo::test
