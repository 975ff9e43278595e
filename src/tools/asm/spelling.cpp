#include "tools/asm/spelling.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

#include "format/statement_table.h"

namespace velmo::tools::assembly {

namespace {

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Edits (a letter changed, left out, added, or two neighbours swapped) from a to b, letters
// compared without case.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = upper(a[i - 1]) == upper(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) &&
          upper(a[i - 2]) == upper(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string_view> nearest_mnemonic(std::string_view word) {
  // Longer than any mnemonic by far: nothing is near, and the table stays small.
  if (word.size() > 32) return std::nullopt;
  std::vector<std::string_view> known{"END", "STOP"};
  for (const format::StatementInfo& s : format::statements) known.push_back(s.mnemonic);
  for (const format::StatementInfo& s : format::ext_statements) known.push_back(s.mnemonic);
  // One edit in four letters at most, and at least one allowed, so WIAT finds WAIT.
  const size_t allowed = std::max<size_t>(1, word.size() / 4);
  std::optional<std::string_view> best;
  size_t best_distance = allowed + 1;
  for (std::string_view m : known) {
    const size_t d = edit_distance(word, m);
    if (d < best_distance) {
      best = m;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace velmo::tools::assembly
