#include "app/option_words.h"

#include <algorithm>

namespace velmo::app {

std::optional<std::vector<std::string_view>> named_options(
    std::span<const char* const> words, std::span<const std::string_view> known) {
  std::vector<std::string_view> named;
  for (const std::string_view word : words) {
    if (!word.starts_with('-')) continue;  // a value or a positional word
    const std::string_view name = word.substr(0, word.find('='));
    if (!name.starts_with("--") || std::find(known.begin(), known.end(), name) == known.end()) {
      return std::nullopt;
    }
    named.push_back(name);
  }
  return named;
}

}  // namespace velmo::app
