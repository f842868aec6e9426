// "Did you mean": the known word nearest to a mistyped one.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Levenshtein's distance: the fewest single-character insertions, deletions
// and substitutions that turn a into b.
inline size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known word within two edits of word (one for words of up to four
// letters), the nearest first; "" when none is that near.
inline std::string Nearest(std::string_view word, const std::vector<std::string>& known) {
  const size_t limit = word.size() <= 4 ? 1 : 2;
  std::string best;
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : known) {
    const size_t d = EditDistance(word, candidate);
    if (d < bestDistance) best = candidate, bestDistance = d;
  }
  return best;
}
