// parvolo-demo-setup: the setup program of a demo package. Started without arguments, it
// installs what setup.ini beside it lists (see setup_ini.h). Exit code 0 when installed;
// otherwise 1 and a message on standard error, with nothing written when the ini is wrong.
#include <filesystem>
#include <iostream>

#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "tools/demo-setup/setup_ini.h"
#include "tools/demo-setup/setup_install.h"

int main(int argc, char**) {
  namespace fs = std::filesystem;
  if (argc > 1) {
    std::cerr << "setup: takes no arguments\n";
    return 1;
  }
  std::error_code error;
  const fs::path package_folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  if (error) {
    std::cerr << "setup: cannot find its own folder\n";
    return 1;
  }
  const std::optional<demo_setup::SetupIni> ini =
      demo_setup::ReadSetupIni(win::ToWindowsPath(package_folder / "setup.ini"));
  if (!ini) {
    std::cerr << "setup: setup.ini is missing beside the program\n";
    return 1;
  }
  std::string message;
  const std::optional<demo_setup::InstallPlan> plan =
      demo_setup::PlanInstall(package_folder, *ini, message);
  if (!plan || !demo_setup::CarryOut(*plan, message)) {
    std::cerr << "setup: " << message << "\n";
    return 1;
  }
  std::cout << "setup: installed " << plan->copies.size() << " files into "
            << foundation::WideToUtf8(plan->target) << "\n";
  return 0;
}
