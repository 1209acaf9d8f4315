/*
 * Builds demo game packages under one folder and publishes their catalogue entries to a running
 * simulator. Publish calls Add for each game. Add validates the game, then either keeps a package
 * laid out by an earlier run or rebuilds it. A package is kept when the recorded digest of the
 * setup and game programs matches and its torrent still fits the folder. A rebuilt package is
 * either an installer package or an own-setup package holding setup.exe, setup.ini, the game
 * program and a payload. Every package gets a torrent with the package service as its web seed,
 * three pictures and a catalogue entry. The catalogue object keeps the built packages, the
 * programs digest, computed once, and the last error message.
 */
#include "tools/platform-sim/demo_catalogue.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/torrent_info.hpp>

#include "foundation/text_conversions.h"
#include "tools/demo-setup/setup_ini.h"
#include "tools/demo-setup/setup_uninstall.h"
#include "tools/platform-sim/demo_installer_packages.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/png_picture.h"
#include "tools/platform-sim/simulator.h"

namespace platform_sim {
namespace fs = std::filesystem;
namespace {

// Upper bound on a game's payload, 64 MiB, checked by Add before anything is written.
constexpr std::size_t kMaxPayload = 64 * 1024 * 1024;
// The save-data folder of a game with cloud saves: saves\ in its install folder.
constexpr int kSavesInInstallFolder = 5;
constexpr const char* kSavesFolder = "saves";

// One name serves both the copied settings file and NGD_ConfigExePath, so the two always agree.
std::string SettingsProgramOf(const std::string& product_name) { return product_name + "Settings.exe"; }
// Torrent piece size of 64 KiB; a 256 KiB payload alone spans four pieces.
constexpr int kPieceSize = 64 * 1024;

// The name becomes a folder, file names and part of a registry key, so only letters, digits, '-'
// and '_' are allowed, up to 64 of them: "StarVoyage" passes, "Star Voyage" does not.
bool IsProductName(const std::string& name) {
  return !name.empty() && name.size() <= 64 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_';
         });
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flushed stream state also reports a file that could not be opened, so either failure
  // returns false.
  return static_cast<bool>(out.flush());
}

// The bytes depend only on size and seed, so a rebuilt package gets the same payload for the same
// game id.
std::string Payload(std::size_t size, int seed) {
  std::mt19937 engine(static_cast<std::uint32_t>(seed));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

bool CopyProgram(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  // Permissions are set only after a successful copy; 0755 keeps the copied program executable.
  if (!error) fs::permissions(to, fs::perms(0755), fs::perm_options::replace, error);
  return !error;
}

// A v1 torrent of the package folder with the package service as its web seed; the info
// hash in hex, empty on failure.
std::string MakeTorrent(const fs::path& folder, const std::string& name, const std::string& web_seed,
                        const fs::path& torrent_file) {
  // libtorrent reports some failures by throwing, so any exception yields an empty hash.
  try {
    lt::file_storage files;
    // Adding folder/name makes each torrent path start with the product name, which is why
    // set_piece_hashes is given the parent folder.
    lt::add_files(files, (folder / name).string());
    lt::create_torrent torrent(files, kPieceSize, lt::create_torrent::v1_only);
    torrent.add_url_seed(web_seed);
    torrent.set_creator("platform-sim");
    lt::set_piece_hashes(torrent, folder.string());
    std::vector<char> encoded;
    lt::bencode(std::back_inserter(encoded), torrent.generate());
    if (!WriteFile(torrent_file, std::string(encoded.begin(), encoded.end()))) return {};
    // The encoded bytes are parsed back so the info hash is the one libtorrent computes for the
    // written torrent.
    const lt::torrent_info info(lt::span<char const>(encoded.data(), static_cast<std::ptrdiff_t>(encoded.size())), lt::from_span);
    std::ostringstream hash;
    hash << info.info_hashes().v1;
    return hash.str();
  } catch (const std::exception&) {
    return {};
  }
}

// The info hash of a package laid out before for the same package service, when its
// torrent reads, names that service as its web seed, the package folder holds exactly the
// torrent's files with their sizes and the pictures are there; empty otherwise.
std::string KeptPackageHash(const fs::path& folder, const std::string& name,
                            const std::string& web_seed, const fs::path& torrent_file) {
  try {
    lt::error_code error;
    const lt::torrent_info info(torrent_file.string(), error);
    if (error || !info.is_valid() || info.name() != name) return {};
    const auto& seeds = info.web_seeds();
    // Exactly one web seed, equal to this run's package URL, is required, so a package made for
    // another package URL is rebuilt.
    if (seeds.size() != 1 || seeds.front().url != web_seed) return {};
    const lt::file_storage& files = info.files();
    // Each file of the torrent must exist with its recorded size; contents are not hashed here.
    for (const lt::file_index_t index : files.file_range()) {
      std::error_code ignored;
      const fs::path path = folder / files.file_path(index);
      if (!fs::is_regular_file(path, ignored) ||
          fs::file_size(path, ignored) != static_cast<std::uintmax_t>(files.file_size(index)))
        return {};
    }
    std::error_code walk_error;
    std::ptrdiff_t present = 0;
    for (fs::recursive_directory_iterator it(folder / name, walk_error), end; !walk_error && it != end;
         it.increment(walk_error))
      if (!it->is_directory()) ++present;
    // The file count under the package folder must equal the torrent's, so a stray extra file also
    // forces a rebuild.
    if (walk_error || present != files.num_files()) return {};
    for (const char* picture : {"-icon.png", "-cover.png", "-background.png"}) {
      std::error_code ignored;
      if (!fs::is_regular_file(folder / "images" / (name + picture), ignored)) return {};
    }
    std::ostringstream hash;
    hash << info.info_hashes().v1;
    return hash.str();
  } catch (const std::exception&) {
    return {};
  }
}

// Where the digest of the programs a package carries is kept: beside the package folder.
fs::path ProgramsRecordOf(const fs::path& folder, const std::string& name) { return folder / (name + ".programs"); }

// Reads at most 256 bytes; a missing file reads as empty, which never matches the digest, since
// Add rejects an empty digest first.
std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The SHA-1 of the setup program followed by the game program, in hex; empty when one
// cannot be read.
std::string DigestOfPrograms(const DemoPrograms& programs) {
  // One hasher runs over both files in turn, so a change to either program changes the digest.
  lt::hasher hash;
  std::vector<char> buffer(1 << 20);
  for (const fs::path* program : {&programs.setup, &programs.game}) {
    std::ifstream in(*program, std::ios::binary);
    if (!in) return {};
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      if (in.gcount() > 0) hash.update(lt::span<char const>(buffer.data(), static_cast<std::ptrdiff_t>(in.gcount())));
    }
    // The read loop ends once the stream fails; only reaching end of file counts as reading the
    // whole program.
    if (!in.eof()) return {};
  }
  std::ostringstream hex;
  hex << hash.final();
  return hex.str();
}

// The same three endings name the pictures that KeptPackageHash checks and MakeEntry links to.
constexpr const char* kPictureEnds[] = {"-icon.png", "-cover.png", "-background.png"};

// The game's three pictures into `images`: the drawn ones of `art` when it holds all three,
// else plain ones made in code. False when one cannot be written.
bool WritePictures(const fs::path& images, const fs::path& art, const DemoGame& game) {
  const std::string& name = game.product_name;
  std::error_code error;
  bool drawn = !art.empty();
  // Drawn pictures are used only when all three exist; a partial set falls back to made pictures
  // for all three.
  for (const char* end : kPictureEnds) drawn = drawn && fs::is_regular_file(art / (name + end), error);
  if (drawn) {
    for (const char* end : kPictureEnds) {
      fs::copy_file(art / (name + end), images / (name + end), fs::copy_options::overwrite_existing, error);
      if (error) return false;
    }
    return true;
  }
  // Example: id 20001 gives 20001 % 97 = 19, and 0x203040 + 19 * 0x020511 = 0x469083.
  const std::uint32_t colour = 0x203040u + static_cast<std::uint32_t>(game.id % 97) * 0x020511u;
  return WriteFile(images / (name + "-icon.png"), MakePngPicture(48, 48, colour, 0xF0C040)) &&
         WriteFile(images / (name + "-cover.png"), MakePngPicture(180, 240, colour, 0xFFFFFF)) &&
         WriteFile(images / (name + "-background.png"), MakePngPicture(320, 180, colour ^ 0x404040u, colour));
}

// Builds the game's catalogue entry; the picture and torrent URLs are the package URL followed by
// the file names under which Add lays them out.
Json::Value MakeEntry(const DemoGame& game, const std::string& package_url) {
  const std::string& name = game.product_name;
  const std::string images = package_url + "images/" + name;
  Json::Value entry(Json::objectValue);
  entry["NGD_GameId"] = game.id;
  // GameSize and GameSpace are 1 here; Add replaces GameSize with the measured size for
  // environment products.
  entry["GameSize"] = 1;
  entry["GameSpace"] = 1;
  // Maps the id onto 1 to 7; for id 20001 that is 1 + 2 = 3.
  entry["NGD_MaskColor"] = 1 + game.id % 7;
  entry["PlatFormId"] = 1;
  entry["NGD_ShortName"] = game.game_name;
  entry["EnglishName"] = name;
  entry["NGD_LuncherExePath"] = name + ".exe";
  entry["NGD_GameRunExePath"] = name + ".exe";
  entry["NGD_SetupExePath"] = "setup.exe";
  // The own setup puts its uninstaller into the game folder.
  entry["NGD_UnInstallExePath"] = game.install_type == 0 ? demo_setup::kUninstallerName : "";
  entry["NGD_LocationType"] = 0;
  entry["NGD_Location"] = DemoCatalogue::LocationOf(name);
  entry["XG_ImageUrl"] = images + "-cover.png";
  entry["NU_BgUrl"] = images + "-background.png";
  entry["NU_IconUrl"] = images + "-icon.png";
  entry["XGP_BoxShortcoutIcon"] = images + "-icon.png";
  entry["NGD_TorrentUrl"] = package_url + name + ".torrent";
  entry["NGD_ConfigExePath"] = "";
  // Always 0 here; Add overwrites it, along with NGD_SetupExePath, for installer packages.
  entry["NGD_InstallType"] = 0;
  entry["NGD_RunParam"] = std::to_string(game.run_seconds);
  entry["NGD_UploadAuthority"] = 0;
  entry["NGD_SaveDataParentDirectory"] = 0;
  entry["NGD_SaveDataSubDirectory"] = "";
  entry["NGD_CompatilibityMode"] = 0;
  entry["NGD_RunWithAdministrator"] = 0;
  // Cloud saves point the client at the saves folder inside the install folder, the folder Add
  // fills with a first save.
  if (game.cloud_saves) {
    entry["NGD_UploadAuthority"] = 1;
    entry["NGD_SaveDataParentDirectory"] = kSavesInInstallFolder;
    entry["NGD_SaveDataSubDirectory"] = kSavesFolder;
  }
  if (game.settings_program) entry["NGD_ConfigExePath"] = SettingsProgramOf(name);
  if (!game.environments.empty()) {
    std::string ids;
    // Ids are joined with commas: {30001, 30002} becomes "30001,30002".
    for (const int id : game.environments) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    entry["NGD_RunEnvironments"] = ids;
  }
  // An environment product carries no game program, so nothing is launched and no run parameter is
  // given.
  if (game.environment) {
    entry["NGD_LuncherExePath"] = "";
    entry["NGD_GameRunExePath"] = "";
    entry["NGD_RunParam"] = "";
  }
  return entry;
}

// The size of a package folder in MiB, rounded up; at least 1.
int PackageMiB(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) bytes += it->file_size(error);
  // Rounds up to whole MiB with a floor of 1: 1572864 bytes, which is 1.5 MiB, gives 2, and an
  // empty folder gives 1.
  return static_cast<int>(std::max<std::uintmax_t>(1, (bytes + (1u << 20) - 1) >> 20));
}

}  // namespace

DemoCatalogue::DemoCatalogue(fs::path folder, DemoPrograms programs)
    : folder_(std::move(folder)), programs_(std::move(programs)) {}

std::wstring DemoCatalogue::InstallFolderOf(const std::string& product_name) {
  // For "StarVoyage" this gives C:\Games\StarVoyage\, with the trailing backslash.
  return L"C:\\Games\\" + foundation::Utf8ToWide(product_name) + L"\\";
}

std::wstring DemoCatalogue::RuntimeFolderOf(const std::string& product_name) {
  return L"C:\\Runtimes\\" + foundation::Utf8ToWide(product_name) + L"\\";
}

std::string DemoCatalogue::LocationOf(const std::string& product_name) {
  // Three comma-separated parts: the hive, the key, ending in the product name, and the value
  // name; Add uses the same text for both the entry and setup.ini.
  return "HKEY_CURRENT_USER,SOFTWARE\\ParvoloDemo\\" + product_name + ",InstallPath";
}

// Keeps only the latest message and returns false, so that callers can write return Fail(...).
bool DemoCatalogue::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool DemoCatalogue::Add(const DemoGame& game, const std::string& package_url) {
  const std::string& name = game.product_name;
  // Every check runs before anything touches the disk, so a rejected game leaves the folder and
  // packages_ as they were.
  if (game.id < 10000) return Fail("game ids start at 10000");
  if (!IsProductName(name)) return Fail("\"" + name + "\" is no product name");
  // Duplicates are checked against every package added so far, including those from earlier
  // Publish calls.
  for (const DemoPackage& package : packages_) {
    if (package.game.id == game.id) return Fail("game id " + std::to_string(game.id) + " repeated");
    if (package.game.product_name == name) return Fail("product name " + name + " repeated");
  }
  if (game.payload_bytes > kMaxPayload) return Fail("payload too large");
  if (game.run_seconds <= 0) return Fail("run time must be positive");
  // The URL is joined directly with "images/" and file names, so it must end in a slash.
  if (package_url.empty() || package_url.back() != '/') return Fail("package URL must end in /");
  if ((game.cloud_saves || game.settings_program) && game.install_type != 0)
    return Fail("cloud saves and a settings program need the own setup program");
  if (game.environment && (game.install_type != 0 || game.cloud_saves || game.settings_program ||
                           !game.environments.empty()))
    return Fail("an environment product has its own setup program and nothing more");
  std::error_code error;
  if (!fs::is_regular_file(programs_.setup, error) || !fs::is_regular_file(programs_.game, error))
    return Fail("the demo setup or game program is missing");

  DemoPackage package;
  package.game = game;
  package.folder = folder_ / name;
  package.torrent_file = folder_ / (name + ".torrent");
  package.install_folder = game.environment ? RuntimeFolderOf(name) : InstallFolderOf(name);
  // A package kept from an earlier run stays as it is, so that its downloads resume, unless
  // the programs it carries are another build's.
  if (programs_digest_.empty()) programs_digest_ = DigestOfPrograms(programs_);
  // The digest is computed once per catalogue and reused for every package.
  if (programs_digest_.empty()) return Fail("the demo setup or game program cannot be read");
  const fs::path programs_record = ProgramsRecordOf(folder_, name);
  // A package is kept only when its record matches this build's digest and KeptPackageHash accepts
  // the folder and torrent.
  if (ReadSmallFile(programs_record) == programs_digest_)
    package.info_hash = KeptPackageHash(folder_, name, package_url, package.torrent_file);
  if (!package.info_hash.empty()) {
    // The pictures are not in the torrent: they follow this build's.
    if (!WritePictures(folder_ / "images", programs_.art, game)) return Fail("cannot write the pictures of " + name);
    package.entry = MakeEntry(game, package_url);
    // A kept package reproduces the same entry fields as a fresh one, so the two paths publish
    // alike.
    if (game.environment) package.entry["GameSize"] = PackageMiB(package.folder);
    if (game.install_type != 0) {
      package.entry["NGD_InstallType"] = game.install_type;
      package.entry["NGD_SetupExePath"] = InstallerPackageFile(name, game.install_type);
      package.install_folder.clear();
    }
    packages_.push_back(std::move(package));
    return true;
  }
  // The record goes first, so an interrupted rebuild reads as no match on the next run and is
  // built again.
  fs::remove(programs_record, error);
  fs::remove_all(package.folder, error);
  fs::create_directories(package.folder, error);
  fs::create_directories(folder_ / "images", error);
  if (error) return Fail("cannot create " + package.folder.string() + ": " + error.message());

  // The installer branch puts the payload inside the archive or MSI written by
  // WriteInstallerPackage and never uses setup.ini.
  if (game.install_type != 0) {
    // A package for an installer program: the game inside a RAR archive or an MSI package.
    std::string failure;
    if (!WriteInstallerPackage(package.folder, name, game.game_name, game.id, game.install_type, programs_.game,
                               Payload(game.payload_bytes, game.id), failure))
      return Fail(failure);
    if (!WritePictures(folder_ / "images", programs_.art, game)) return Fail("cannot write the pictures of " + name);
    package.info_hash = MakeTorrent(folder_, name, package_url, package.torrent_file);
    if (package.info_hash.empty()) return Fail("cannot make the torrent of " + name);
    package.entry = MakeEntry(game, package_url);
    package.entry["NGD_InstallType"] = game.install_type;
    package.entry["NGD_SetupExePath"] = InstallerPackageFile(name, game.install_type);
    package.install_folder.clear();  // under the client's download folder, "Games\<ProductName>\"
    // The record is written after the torrent, so its presence means the package was finished.
    if (!WriteFile(programs_record, programs_digest_)) return Fail("cannot record the programs of " + name);
    packages_.push_back(std::move(package));
    return true;
  }

  // Own-setup branch: setup.ini lists the files the setup copies into the install folder.
  const std::string game_file = name + ".exe";
  const std::string payload_file = name + ".dat";
  demo_setup::SetupIni ini;
  ini.name = foundation::Utf8ToWide(game.game_name);
  ini.target = package.install_folder;
  // The setup writes the same registry location that the catalogue entry reports.
  ini.location_type = demo_setup::kLocationRegistryValue;
  ini.location = foundation::Utf8ToWide(LocationOf(name));
  ini.files = {foundation::Utf8ToWide(payload_file)};
  // The game program is listed ahead of the payload; an environment product lists only the
  // payload.
  if (!game.environment) ini.files.insert(ini.files.begin(), foundation::Utf8ToWide(game_file));
  if (game.cloud_saves) {
    std::error_code made;
    fs::create_directories(package.folder / kSavesFolder, made);
    // The first save is listed as saves\slot1.sav, so the setup installs it beside the game.
    if (made || !WriteFile(package.folder / kSavesFolder / "slot1.sav", "slot 1 of " + game.game_name + "\n"))
      return Fail("cannot write the first save of " + name);
    ini.files.push_back(foundation::Utf8ToWide(std::string(kSavesFolder) + "\\slot1.sav"));
  }
  if (game.settings_program) {
    // The settings program is a copy of the game program under the settings name.
    if (!CopyProgram(programs_.game, package.folder / SettingsProgramOf(name)))
      return Fail("cannot write the settings program of " + name);
    ini.files.push_back(foundation::Utf8ToWide(SettingsProgramOf(name)));
  }
  // The writes are chained, so the first one that fails stops the rest and yields one message.
  if (!CopyProgram(programs_.setup, package.folder / "setup.exe") ||
      (!game.environment && !CopyProgram(programs_.game, package.folder / game_file)) ||
      !demo_setup::WriteSetupIni(package.folder / "setup.ini", ini) ||
      !WriteFile(package.folder / payload_file, Payload(game.payload_bytes, game.id)) ||
      !WritePictures(folder_ / "images", programs_.art, game))
    return Fail("cannot write the package of " + name);

  package.info_hash = MakeTorrent(folder_, name, package_url, package.torrent_file);
  if (package.info_hash.empty()) return Fail("cannot make the torrent of " + name);
  package.entry = MakeEntry(game, package_url);
  if (game.environment) package.entry["GameSize"] = PackageMiB(package.folder);
  // As in the installer branch, the record comes last, after the torrent and entry exist.
  if (!WriteFile(programs_record, programs_digest_)) return Fail("cannot record the programs of " + name);
  packages_.push_back(std::move(package));
  return true;
}

// Requires a running simulator, shown by a non-empty package URL; `first` marks where this call's
// packages begin, so only they are published.
bool DemoCatalogue::Publish(Simulator& simulator, const std::vector<DemoGame>& games) {
  auto* catalogue = simulator.Family<CatalogueFamily>();
  const std::string url = simulator.PackageUrl();
  if (catalogue == nullptr || url.empty()) return Fail("the simulator is not running");
  const std::size_t first = packages_.size();
  // No entry reaches the catalogue unless every game of this call is added.
  for (const DemoGame& game : games)
    if (!Add(game, url)) return false;
  // The folder is served before the entries are published, so their URLs resolve from the start.
  simulator.ServePackages(folder_);
  for (std::size_t i = first; i < packages_.size(); ++i) {
    // Environment products go to the environment list and every other package to the game list.
    if (packages_[i].game.environment) catalogue->AddEnvironment(packages_[i].entry);
    else catalogue->AddGame(packages_[i].entry);
  }
  return true;
}

namespace {

// A game of `bytes` of payload that runs for 90 seconds; installed by its own setup program
// unless `install_type` says otherwise.
DemoGame Game(int id, std::string product_name, std::string game_name, std::size_t bytes,
              int install_type = 0) {
  DemoGame game;
  game.id = id;
  game.product_name = std::move(product_name);
  game.game_name = std::move(game_name);
  game.payload_bytes = bytes;
  game.install_type = install_type;
  return game;
}

}  // namespace

// Three games installed by the own setup program, with payloads of 256, 512 and 128 KiB.
std::vector<DemoGame> StandardDemoGames() {
  return {
      Game(20001, "StarVoyage", "星海远航", 256 * 1024),
      Game(20002, "DragonCity", "龙城传说", 512 * 1024),
      Game(20003, "PixelRacer", "像素赛车", 128 * 1024),
  };
}

std::vector<DemoGame> CloudSaveDemoGames() {
  // One game that needs both cloud saves and a settings program, so it uses the own setup program.
  DemoGame island = Game(20006, "CloudIsland", "云端岛屿", 96 * 1024);
  island.cloud_saves = true;
  island.settings_program = true;
  return {island};
}

std::vector<DemoGame> PrerequisiteDemoGames() {
  // The two environment products come before the game that lists their ids, and Publish adds them
  // in that order.
  DemoGame runtime = Game(30001, "ParvoloRuntime", "帕沃洛运行库", 1536 * 1024);
  runtime.environment = true;
  DemoGame media = Game(30002, "DemoMediaKit", "演示媒体组件", 512 * 1024);
  media.environment = true;
  DemoGame forge = Game(20007, "RuneForge", "符文工坊", 128 * 1024);
  forge.environments = {runtime.id, media.id};
  return {runtime, media, forge};
}

// One game for each installer type, RAR archive and MSI package, which leave install_folder empty.
std::vector<DemoGame> InstallerDemoGames() {
  return {
      Game(20004, "CrystalMine", "水晶矿坑", 192 * 1024, kDemoInstallRar),
      Game(20005, "SkyFortress", "天空要塞", 160 * 1024, kDemoInstallMsi),
  };
}

}  // namespace platform_sim
