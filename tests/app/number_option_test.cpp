#include "app/number_option.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo::app {
namespace {

constexpr uint64_t no_more = std::numeric_limits<uint64_t>::max();

TEST(ReadNumber, DecimalOnlyNoSignWithinRange) {
  struct Case {
    const char* text;
    NumberRule rule;
    std::optional<uint64_t> value;
  };
  const NumberRule any{};
  const NumberRule pages{.min = 0, .max = 2048};
  const NumberRule key{.min = 0, .max = 0xFF, .hex = true};
  const std::vector<Case> cases = {
      {"10", any, 10},
      {"010", any, 10},  // no octal
      {"08", any, 8},
      {"0", any, 0},
      {"18446744073709551615", any, no_more},
      {"18446744073709551616", any, std::nullopt},  // does not fit
      {"-1", any, std::nullopt},                    // would wrap to no limit
      {"+1", any, std::nullopt},
      {"-0", any, std::nullopt},
      {"", any, std::nullopt},
      {" 1", any, std::nullopt},
      {"1 ", any, std::nullopt},
      {"1e3", any, std::nullopt},
      {"0x10", any, std::nullopt},  // hex only where the value is hex by nature
      {"2048", pages, 2048},
      {"2049", pages, std::nullopt},
      {"65535", pages, std::nullopt},
      {"7", key, 7},
      {"fF", key, 0xFF},
      {"0x1f", key, 0x1F},
      {"0X1F", key, 0x1F},
      {"100", key, std::nullopt},
      {"0x", key, std::nullopt},
      {"G1", key, std::nullopt},
      {"-1", key, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.rule.hex ? " as hex" : ""));
    EXPECT_EQ(read_number(c.text, c.rule), c.value);
  }
}

TEST(ReadNumber, DescribesWhatItTakes) {
  EXPECT_EQ(describe({}), "a decimal number of 0 or more");
  EXPECT_EQ(describe({.min = 1, .max = 16}), "a decimal number from 1 to 16");
  EXPECT_EQ(describe({.min = 0, .max = 0xFF, .hex = true}),
            "a hex number from 0 to FF, with or without 0x");
}

}  // namespace
}  // namespace velmo::app
