#pragma once
// The names that scripts give to places of the data space: the system words of the state block
// (also assignable through LET) and the other documented engine variables.

#include <cstdint>
#include <span>
#include <string_view>

namespace velmo::format {

struct SystemName {
  std::string_view name;
  uint16_t offset;  // data-space offset in bank 0
  int word;         // system word number (0 to 99), or -1 for a place that is no system word
};

std::span<const SystemName> system_names();
const SystemName* find_system_name(std::string_view name);
// The name of system word k, or null when it has none.
const SystemName* system_word_name(int k);

}  // namespace velmo::format
