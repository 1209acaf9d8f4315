/*
 * Runs both registrations for foundation::kUrlScheme with the main program's path. The second runs
 * even when the first fails, and the info line is logged only when both succeed.
 */
#include "registrar/win_main.h"

#include <glog/logging.h>

#include "foundation/url_protocol.h"
#include "registrar/url_protocol_registration.h"

namespace registrar {

int wWinMain() {
  const std::string program = GetMainProgramPath();
  const bool registry = RegisterUrlProtocol(foundation::kUrlScheme, program);
  const bool desktop = RegisterDesktopHandler(foundation::kUrlScheme, program);
  if (registry && desktop) LOG(INFO) << "the URL scheme " << foundation::kUrlScheme << " opens " << program;
  return 0;
}

}  // namespace registrar
