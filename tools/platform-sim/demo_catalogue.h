// A catalogue of demo games that install and run for real: each package is a folder
// <ProductName>/ holding setup.exe (the demo setup program), setup.ini, <ProductName>.exe
// (the demo game) and a payload file; a multi-file torrent of it whose web seed is the
// package service, so that it downloads from the package service alone; three pictures; and
// a catalogue entry (own setup program, found by a registry value that setup writes). An
// environment product (a game's prerequisite) is laid out the same way, without the game
// program, and installs to C:\Runtimes\<ProductName>\.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform_sim {

class Simulator;

// Every member has a default, so that a designated initializer may leave any out without
// a compiler warning.
struct DemoGame {
  int id = 0;                  // 10000 and up, one per game
  std::string product_name{};  // English name: letters, digits, "-" and "_" only
  std::string game_name{};     // display name, UTF-8
  std::size_t payload_bytes = 64 * 1024;
  int run_seconds = 90;  // the game's runParam: it ends by itself after that long
  int install_type = 0;  // 0 own setup program, 1 RAR package, 2 MSI package
  // Own setup program only: the game allows cloud saves; its package installs a first save
  // in saves\ (its save-data folder).
  bool cloud_saves = false;
  // Own setup program only: the package holds the game's settings program,
  // <ProductName>Settings.exe (the demo game under that name, see tools/demo-game).
  bool settings_program = false;
  // The game's prerequisites: ids of environment products published beside it.
  std::vector<int> environments{};
  // An environment product, not a game: its package holds setup.exe, setup.ini and the
  // payload; its entry's "GameSize" is the package's size in MiB, rounded up.
  bool environment = false;
};

// Where the two programs are taken from (copied into each package under Windows names).
// Every member has a default, as in DemoGame.
struct DemoPrograms {
  std::filesystem::path setup{};  // parvolo-demo-setup
  std::filesystem::path game{};   // parvolo-demo-game
  // The pictures drawn at build time (tools/demo-art): a game whose three pictures
  // <ProductName>-icon.png, -cover.png and -background.png lie here gets them; any other
  // game plain ones made in code. Empty: none.
  std::filesystem::path art{};
};

struct DemoPackage {
  DemoGame game;
  std::filesystem::path folder;        // <folder>/<ProductName>
  std::filesystem::path torrent_file;  // <folder>/<ProductName>.torrent
  std::string info_hash;               // v1 info hash, hex
  std::wstring install_folder;         // where setup installs it (Windows path, ending in "\")
  Json::Value entry;                   // the catalogue entry, with the service's own keys
};

class DemoCatalogue {
 public:
  DemoCatalogue(std::filesystem::path folder, DemoPrograms programs);

  // Lays out one game's package, torrent and pictures for a package service at
  // `package_url` (ending in "/"); a complete layout of an earlier run for the same URL,
  // carrying the same programs (a digest of them is kept beside it), is kept as it is, any
  // other is replaced. False, with error() set and nothing
  // added, for a bad or repeated id or name, a missing program or a failed write.
  bool Add(const DemoGame& game, const std::string& package_url);

  // Adds every game at the simulator's package service, serves the folder there and puts
  // the entries into its catalogue (environment products among its environments). False on
  // the first failure.
  bool Publish(Simulator& simulator, const std::vector<DemoGame>& games);

  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<DemoPackage>& packages() const { return packages_; }
  const std::string& error() const { return error_; }

  // The install folder setup.ini names: C:\Games\<ProductName>\.
  static std::wstring InstallFolderOf(const std::string& product_name);
  // An environment product's: C:\Runtimes\<ProductName>\.
  static std::wstring RuntimeFolderOf(const std::string& product_name);
  // The registry value it is recorded in, as the entry's "NGD_Location" names it.
  static std::string LocationOf(const std::string& product_name);

 private:
  bool Fail(std::string message);

  std::filesystem::path folder_;
  DemoPrograms programs_;
  std::string programs_digest_;  // of programs_, read at the first Add
  std::vector<DemoPackage> packages_;
  std::string error_;
};

// The catalogue version of `platform-sim --demo`, raised whenever its games change, so that
// a client that kept the list of an earlier one fetches it again (2: 20007 and its
// prerequisites added).
inline constexpr int kDemoCatalogueVersion = 2;

// The three games of `platform-sim --demo`.
std::vector<DemoGame> StandardDemoGames();
// The demo games installed by the installer programs: one RAR and one MSI package.
std::vector<DemoGame> InstallerDemoGames();
// The demo game that allows cloud saves and has a settings program.
std::vector<DemoGame> CloudSaveDemoGames();
// The demo game with prerequisites, after its two environment products.
std::vector<DemoGame> PrerequisiteDemoGames();

}  // namespace platform_sim
