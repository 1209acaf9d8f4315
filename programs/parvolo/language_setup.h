// The outside language library's set-up at start-up.
#pragma once

#include <string>

namespace parvolo {

// init with the program folder (narrow, ending with "\") + "lan", the languages "cn", "tw",
// "hk" and "en" in this order, then "cn" chosen. No result is looked at.
void InitLanguageLibrary(const std::string& program_folder);

}  // namespace parvolo
