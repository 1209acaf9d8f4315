/*
 * Initialises the language library singleton from the program folder, registers four language
 * codes, then selects "cn".
 */
#include "programs/parvolo/language_setup.h"

#include "platform/lingotta/lingotta_core.h"

namespace parvolo {

void InitLanguageLibrary(const std::string& program_folder) {
  Tessel::lingotta_core& core = Tessel::lingotta_core::instance();
  core.init(program_folder + "lan");
  for (const char* language : {"cn", "tw", "hk", "en"}) core.add_lanuage_list(language);
  core.change_lanuage("cn");
}

}  // namespace parvolo
