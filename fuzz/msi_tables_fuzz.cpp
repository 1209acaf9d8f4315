// Windows Installer packages as the installer plans them, read through the system's package
// library (which itself fails on some damaged packages: see not_run.txt).
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/install_plan_checks.h"
#include "platform/msi/package_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::Get();
  const std::filesystem::path package = scratch.Write("input.msi", fuzz::AsText(data, size));
  std::string error;
  const auto tables = msi::PackageTables::Open(package.string(), error);
  if (!tables) return 0;
  const std::wstring root = L"C:\\fuzz\\Game\\";
  const std::map<std::string, std::wstring> properties = {{"GAMEPATH", root}};
  std::wstring refusal;
  const auto plan = msi::PlanInstall(*tables, properties, L"30001", refusal);
  if (plan) fuzz::CheckInstallPlan(*plan, root, *tables, L"30001");
  return 0;
}
