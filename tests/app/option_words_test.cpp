#include "app/option_words.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velmo::app {
namespace {

using Names = std::vector<std::string_view>;

// A start declares only the options its words name; any other word that looks like an option
// must make the caller declare them all, or the parser would read it differently.
TEST(NamedOptions, OnlyKnownLongNamesElseEverything) {
  constexpr std::array<std::string_view, 3> known = {"--headless", "--tail", "--max-steps"};
  struct Case {
    const char* what;
    std::vector<const char*> words;
    std::optional<Names> named;
  };
  const std::vector<Case> cases = {
      {"no words", {}, Names{}},
      {"positional words only", {"start.scr", "E"}, Names{}},
      {"a flag and a script", {"--headless", "start.scr"}, Names{"--headless"}},
      {"a value after its option",
       {"--tail", " start.scr", "--headless"},
       Names{"--tail", "--headless"}},
      {"a value after '='", {"--max-steps=5", "start.scr"}, Names{"--max-steps"}},
      {"an empty value after '='", {"--tail="}, Names{"--tail"}},
      {"an option twice", {"--headless", "--headless"}, Names{"--headless", "--headless"}},
      {"help", {"--headless", "--help"}, std::nullopt},
      {"short help", {"-h"}, std::nullopt},
      {"an unknown option", {"--frobnicate", "start.scr"}, std::nullopt},
      {"an unknown option with a value", {"--frobnicate=3"}, std::nullopt},
      {"a prefix of a known option", {"--head"}, std::nullopt},
      {"a known name with one dash", {"-headless"}, std::nullopt},
      {"a negative number as a value", {"--max-steps", "-1"}, std::nullopt},
      {"the end of options", {"--", "start.scr"}, std::nullopt},
      {"a lone dash", {"-"}, std::nullopt},
      {"a known name in another case", {"--HEADLESS"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(named_options(c.words, known), c.named);
  }
}

}  // namespace
}  // namespace velmo::app
