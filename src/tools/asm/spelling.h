#pragma once
// "Did you mean": the mnemonic nearest to a misspelt one, for the error that refuses it.

#include <optional>
#include <string_view>

namespace velmo::tools::assembly {

// The statement mnemonic (or END, STOP) closest to `word`, when one is close enough to be the
// likely intent: the same letters in another case, or a few letters typed wrong, left out,
// added or swapped.
std::optional<std::string_view> nearest_mnemonic(std::string_view word);

}  // namespace velmo::tools::assembly
