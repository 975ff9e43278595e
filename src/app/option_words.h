#pragma once
// Which of a command's options its words name, so that a start declares to the command-line
// parser only those (declaring one costs a few allocations and a check against every option
// declared before it).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmo::app {

// The long names (`--name` or `--name=value`) of `known` that the words name, in the order they
// come. Nothing when a word that starts with '-' is not one of them (a short option, help, a
// negative number, "--", a mistake): the caller then declares every option, so that the parser
// sees the command as it always did.
std::optional<std::vector<std::string_view>> named_options(std::span<const char* const> words,
                                                           std::span<const std::string_view> known);

}  // namespace velmo::app
