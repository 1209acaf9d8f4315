// Redirects functions that a loaded shared library takes from others: the library's own
// import slots (its GOT entries) are pointed at replacements; other code is not affected.
#pragma once

#include <string>
#include <vector>

namespace bt {

struct ImportReplacement {
  const char* symbol;  // the imported function's name
  void* replacement;
};

// Points every import slot of the loaded library whose file name starts with
// `library_prefix` and whose symbol is in `replacements` at its replacement. Returns how many
// slots now point at a replacement; 0 when no such library is loaded.
int ReplaceImports(const std::string& library_prefix,
                   const std::vector<ImportReplacement>& replacements);

}  // namespace bt
