// parvolo-demo-setup: the setup program of a demo package. Started without arguments, it
// installs what setup.ini beside it lists (see setup_ini.h), and itself as the game's
// uninstaller (see setup_uninstall.h). Exit code 0 when installed; otherwise 1 and a message
// on standard error, with nothing written when the ini is wrong. Started as the uninstaller, it
// removes that install: exit code 0 when all of it went, otherwise 1 and a message.
#include <filesystem>
#include <iostream>

#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "tools/demo-setup/setup_ini.h"
#include "tools/demo-setup/setup_install.h"
#include "tools/demo-setup/setup_uninstall.h"

int main(int argc, char**) {
  namespace fs = std::filesystem;
  if (argc > 1) {
    std::cerr << "setup: takes no arguments\n";
    return 1;
  }
  std::error_code error;
  const fs::path own_program = fs::read_symlink("/proc/self/exe", error);
  const fs::path package_folder = own_program.parent_path();
  if (error) {
    std::cerr << "setup: cannot find its own folder\n";
    return 1;
  }
  if (demo_setup::IsUninstaller(own_program)) {
    std::string message;
    if (!demo_setup::Uninstall(package_folder, message)) {
      std::cerr << "uninstall: " << message << "\n";
      return 1;
    }
    std::cout << "uninstall: removed the install in " << package_folder.string() << "\n";
    return 0;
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
  // A folder that an earlier install made stays the install's own.
  const bool made_target = plan && (!fs::exists(plan->target_host, error) ||
                                    demo_setup::RecordSaysFolderWasMade(plan->target_host));
  if (!plan || !demo_setup::CarryOut(*plan, message) ||
      !demo_setup::WriteUninstaller(*plan, *ini, made_target, own_program, message)) {
    std::cerr << "setup: " << message << "\n";
    return 1;
  }
  std::cout << "setup: installed " << plan->copies.size() << " files into "
            << foundation::WideToUtf8(plan->target) << "\n";
  return 0;
}
