/*
 * Builds the RAR or MSI package of an installer-type demo game. The game program and payload are
 * first staged in a temporary folder beside the package folder. They are then either packed by
 * store_rar or compiled by wixl from a generated WiX source, and a readme is added next to the
 * package. The staging folder, the renamed MSI stage and the .wxs file are all removed before
 * returning, whether packing succeeded or not.
 */
#include "tools/platform-sim/demo_installer_packages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/store-rar/store_rar.h"

// environ is handed to posix_spawnp so that wixl inherits this process's environment, including
// the PATH it is searched on.
extern char** environ;

namespace platform_sim {
namespace fs = std::filesystem;
namespace {

// Runs wixl with its working folder set to `folder`, so the relative .wxs name, the output path
// and the stage/ sources named inside the .wxs all resolve there. It waits for wixl and fails when
// wixl cannot start, is ended by a signal or exits nonzero.
bool RunWixl(const fs::path& folder, const std::string& wxs, const std::string& msi, std::string& error) {
  std::vector<std::string> argv = {"wixl", "-o", msi, wxs};
  std::vector<char*> args;
  // args points into the strings held by argv, so argv must stay alive until posix_spawnp has
  // returned.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, "wixl", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    error = "cannot start wixl (package wixl)";
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "wixl could not build " + msi;
    return false;
  }
  return true;
}

// Fills a WiX source for a per-user install. The product code ends in the id zero-padded to 12
// digits (id 10001 gives ...-000000010001}), 38 characters that fit the 40-byte buffer with its
// NUL. The game's key under HKCU, named by the id, receives the install folder as Path and the
// product code as GUID.
std::string MsiWxs(const std::string& name, const std::string& game_name, int id) {
  char product[40];
  std::snprintf(product, sizeof product, "{5D3E7A10-0000-4000-8000-%012d}", id);
  const std::string key = "SOFTWARE\\TesselClient\\Games\\" + std::to_string(id);
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id=")" + std::string(product) + R"(" Name=")" + game_name + R"(" Language="2052" Codepage="936"
           Version="1.0.0" Manufacturer="Parvolo demo" UpgradeCode="{5D3E7A10-1111-4000-8000-000000000001}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perUser"/>
    <Media Id="1" Cabinet="game.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="GAMEPATH" Name=")" + name + R"(">
        <Component Id="Game" Guid="{5D3E7A10-2222-4000-8000-000000000001}">
          <File Id="GameExe" Name=")" + name + R"(.exe" Source="stage/)" + name + R"(.exe" KeyPath="yes"/>
          <RegistryValue Root="HKCU" Key=")" + key + R"(" Name="Path" Type="string" Value="[GAMEPATH]"/>
          <RegistryValue Root="HKCU" Key=")" + key + R"(" Name="GUID" Type="string" Value="[ProductCode]"/>
        </Component>
        <Directory Id="DataDir" Name="data">
          <Component Id="Data" Guid="{5D3E7A10-3333-4000-8000-000000000001}">
            <File Id="Payload" Name=")" + name + R"(.dat" Source="stage/data/)" + name + R"(.dat" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="All" Level="1">
      <ComponentRef Id="Game"/>
      <ComponentRef Id="Data"/>
    </Feature>
  </Product>
</Wix>
)";
}

}  // namespace

// Any type other than kDemoInstallMsi gets the .rar name.
std::string InstallerPackageFile(const std::string& product_name, int install_type) {
  return product_name + (install_type == kDemoInstallMsi ? ".msi" : ".rar");
}

bool WriteInstallerPackage(const fs::path& folder, const std::string& product_name,
                           const std::string& game_name, int game_id, int install_type,
                           const fs::path& game_program, const std::string& payload, std::string& error) {
  // The game as it is installed, staged beside the package and removed afterwards.
  const fs::path stage = folder.parent_path() / (product_name + ".stage");
  std::error_code ignored;
  // Clears what an interrupted earlier run left behind, so that no stale file is packed.
  fs::remove_all(stage, ignored);
  fs::create_directories(stage / "data", ignored);
  std::error_code copy_error;
  fs::copy_file(game_program, stage / (product_name + ".exe"), fs::copy_options::overwrite_existing, copy_error);
  fs::permissions(stage / (product_name + ".exe"), fs::perms(0755), fs::perm_options::replace, ignored);
  std::ofstream(stage / "data" / (product_name + ".dat"), std::ios::binary) << payload;
  bool written = false;
  if (copy_error) {
    error = "cannot copy the game program: " + copy_error.message();
  } else if (install_type == kDemoInstallRar) {
    written = store_rar::PackFolder(stage, folder / InstallerPackageFile(product_name, install_type));
    if (!written) error = "cannot write the RAR package of " + product_name;
  } else {
    const fs::path wxs = folder.parent_path() / (product_name + ".stage.wxs");
    std::ofstream(wxs) << MsiWxs(product_name, game_name, game_id);
    // wixl reads the sources relative to its working folder.
    fs::rename(stage, folder.parent_path() / "stage", ignored);
    written = RunWixl(folder.parent_path(), wxs.filename().string(),
                      (folder.filename() / InstallerPackageFile(product_name, install_type)).string(), error);
    fs::remove_all(folder.parent_path() / "stage", ignored);
    fs::remove(wxs, ignored);
  }
  fs::remove_all(stage, ignored);
  // A second file keeps the torrent a multi-file one, whose web seed paths name the folder.
  if (written) {
    std::ofstream readme(folder / "readme.txt", std::ios::binary);
    readme << game_name << "\r\n";
    // flush() returns the stream, and its bool is false when any write to the readme failed, which
    // makes the whole call fail.
    written = static_cast<bool>(readme.flush());
  }
  return written;
}

}  // namespace platform_sim
