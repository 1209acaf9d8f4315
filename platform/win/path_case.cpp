/*
 * Case-insensitive name comparison and file-pattern matching, both through letter_case's folding.
 */
#include "platform/win/path_case.h"

#include "platform/win/letter_case.h"

namespace win::path_case {

wchar_t Upper(wchar_t c) { return FoldCaseChar(c); }

bool Equal(std::wstring_view a, std::wstring_view b) { return EqualIgnoringCase(a, b); }

// Example: "a*c" against "ABxc": 'a' matches and '*' records resume 1. 'c' then fails on 'B' and
// on 'x', so the star absorbs both. The final 'c' matches and the pattern is used up, so the
// result is true.
bool MatchesPattern(std::wstring_view pattern, std::wstring_view name) {
  // Greedy matching with backtracking to the last "*".
  size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace win::path_case
