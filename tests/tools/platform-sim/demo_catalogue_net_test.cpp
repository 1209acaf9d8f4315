// The demo catalogue: the packages it lays out, their torrents, pictures and catalogue
// entries, and publishing them on a running simulator.
#include "tools/platform-sim/demo_catalogue.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <fstream>
#include <thread>
#include <tuple>
#include <set>
#include <sstream>
#include <string>

#include <libtorrent/torrent_info.hpp>

#include "games/product_info.h"
#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"
#include "platform/bt/downloader_info.h"
#include "platform/bt/session.h"
#include "platform/bt/settings.h"
#include "platform/bt/states.h"
#include "tests/support/scoped_root.h"
#include "tools/demo-setup/setup_ini.h"
#include "tools/platform-sim/demo_installer_packages.h"
#include "tools/platform-sim/demo_seed.h"
#include "tools/demo-setup/setup_install.h"
#include "tools/platform-sim/families/cloud_save_family.h"
#include "webservices/cloud_save_engine.h"
#include "webservices/curl_global.h"
#include "tools/platform-sim/sim_process.h"
#include "webservices/service_endpoints.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "games/game_info_parser.h"
#include "games/game_registry.h"
#include "foundation/text_conversions.h"
#include "webservices/client_request.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;

// The packages' base address in most tests. The catalogue checks its form and writes it into
// torrents and entries, but nothing is served on it. Cut from a picture URL, it leaves the
// picture's path under the catalogue folder.
constexpr char kUrl[] = "http://127.0.0.1:9/";

// The built setup and game programs. The tests compare what a package carries with these byte for
// byte.
DemoPrograms Programs() { return {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}; }

// A plain own-setup game. The 3000 payload bytes become PixelRacer.dat at exactly that size, and
// run_seconds 5 comes back in the entry as the run parameter "5".
DemoGame Racer() {
  return {.id = 20007, .product_name = "PixelRacer", .game_name = "像素赛车", .payload_bytes = 3000,
          .run_seconds = 5};
}

// Reads four bytes at the offset as an unsigned big-endian number, the byte order PNG uses for
// lengths, sizes and CRCs. For example, bytes 00 00 01 00 give 256.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// Checks a PNG file's chunks and pixels; fills its size.
::testing::AssertionResult IsPng(const std::string& png, std::uint32_t& width, std::uint32_t& height) {
  // The first eight bytes must be the standard PNG signature; the chunk walk starts right after
  // them.
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
    return ::testing::AssertionFailure() << "no signature";
  std::string pixels;
  std::vector<std::string> types;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes plus the
  // data. A chunk is read only while those 12 fixed bytes still fit.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    // The type and data together, the bytes the chunk's CRC covers. The type is the first four
    // bytes of this string.
    const std::string body = png.substr(at + 4, 4 + length);
    // Computes zlib's CRC-32 over the type and data and compares it with the stored CRC that
    // follows the data.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    if (crc != BigEndian(png, at + 8 + length)) return ::testing::AssertionFailure() << "bad CRC";
    types.push_back(body.substr(0, 4));
    if (types.back() == "IHDR") {
      // IHDR data starts with width then height, each four bytes; offsets 4 and 8 skip the type
      // held at the front of body.
      width = BigEndian(body, 4);
      height = BigEndian(body, 8);
    }
    // The compressed pixel stream with the type stripped. Appending keeps it whole if it were
    // split, though the order check below allows one IDAT only.
    if (types.back() == "IDAT") pixels += body.substr(4);
    at += 12 + length;
  }
  // Exactly IHDR, IDAT and IEND in that order. Any extra chunk, even a valid one, fails the check.
  if (types != std::vector<std::string>{"IHDR", "IDAT", "IEND"})
    return ::testing::AssertionFailure() << "chunks out of order";
  // The expected raw size takes one filter byte per row plus three bytes per pixel. For a 48×48
  // picture that is 48 × (1 + 144) = 6960 bytes. Pictures with another pixel layout fail here.
  std::string rows(height * (1 + 3 * width), '\0');
  uLongf size = rows.size();
  // Inflation must succeed and fill the buffer exactly. A shorter stream leaves size smaller than
  // expected and fails as well.
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                 reinterpret_cast<const Bytef*>(pixels.data()), pixels.size()) != Z_OK ||
      size != rows.size())
    return ::testing::AssertionFailure() << "pixel data of the wrong size";
  return ::testing::AssertionSuccess();
}

// Each test gets its own folder_ as the catalogue root. Tests that start their own simulator stop
// it themselves or leave that to its destructor.
class DemoCatalogueTest : public testing::Test {
 protected:
  // The simulator on the service addresses the client's requests read.
  static void StartForClient(Simulator& simulator) {
    // Curl is set up before the simulator starts, because the client-side code these tests drive
    // sends its requests through webservices.
    ASSERT_TRUE(webservices::InitializeCurl());
    SimulatorOptions options;
    // Pointing the simulator at the client's default endpoints file makes the registry, the
    // cloud-save engine and ClientRequest reach this simulator rather than configured services.
    options.settings_file = webservices::DefaultServiceEndpointsPath();
    ASSERT_TRUE(simulator.Start(options));
  }

  // A folder that belongs to the running test, so packages from one test are not seen by another.
  fs::path folder_ = test_support::TestOwnFolder();
};

TEST_F(DemoCatalogueTest, LaysOutAPackageThatItsSetupInstalls) {
  // The catalogue lays packages out under folder_, one folder per product name.
  DemoCatalogue catalogue(folder_, Programs());
  ASSERT_TRUE(catalogue.Add(Racer(), kUrl)) << catalogue.error();
  ASSERT_EQ(catalogue.packages().size(), 1u);
  const DemoPackage& package = catalogue.packages()[0];
  EXPECT_EQ(package.folder, folder_ / "PixelRacer");
  // Files are compared as whole byte strings, so the setup and game in the package are exact
  // copies of the built programs.
  EXPECT_TRUE(ReadBytes(package.folder / "setup.exe") == ReadBytes(PARVOLO_DEMO_SETUP));
  EXPECT_TRUE(ReadBytes(package.folder / "PixelRacer.exe") == ReadBytes(PARVOLO_DEMO_GAME));
  // The setup must keep its executable bit on the host so it can be started directly.
  EXPECT_EQ(access((package.folder / "setup.exe").c_str(), X_OK), 0);
  EXPECT_EQ(fs::file_size(package.folder / "PixelRacer.dat"), 3000u);

  // The setup reads setup.ini through a Windows path, so the test reads it the same way.
  const auto ini = demo_setup::ReadSetupIni(win::ToWindowsPath(package.folder / "setup.ini"));
  ASSERT_TRUE(ini.has_value());
  EXPECT_EQ(ini->target, L"C:\\Games\\PixelRacer\\");
  // The install folder recorded on the package is the ini's target, so the entry and the setup
  // agree on where the game lands.
  EXPECT_EQ(ini->target, package.install_folder);
  EXPECT_EQ(ini->name, L"像素赛车");
  EXPECT_EQ(ini->location_type, demo_setup::kLocationRegistryValue);
  EXPECT_EQ(ini->location, L"HKEY_CURRENT_USER,SOFTWARE\\ParvoloDemo\\PixelRacer,InstallPath");
  // The setup installs the game and its payload. setup.exe and setup.ini stay in the package.
  EXPECT_EQ(ini->files, (std::vector<std::wstring>{L"PixelRacer.exe", L"PixelRacer.dat"}));
}

TEST_F(DemoCatalogueTest, TheTorrentHoldsThePackageFolderWithThePackageServiceAsWebSeed) {
  DemoCatalogue catalogue(folder_, Programs());
  ASSERT_TRUE(catalogue.Add(Racer(), kUrl)) << catalogue.error();
  const DemoPackage& package = catalogue.packages()[0];
  EXPECT_EQ(package.torrent_file, folder_ / "PixelRacer.torrent");
  // Loads the torrent written next to the package folder and checks it names that folder as its
  // root.
  const lt::torrent_info torrent(package.torrent_file.string());
  EXPECT_EQ(torrent.name(), "PixelRacer");
  std::ostringstream hash;
  // Streaming the v1 hash gives its hex form, the same text the package stores as info_hash.
  hash << torrent.info_hashes().v1;
  EXPECT_EQ(hash.str(), package.info_hash);
  // The torrent is v1 only, so a v1 hash names it fully.
  EXPECT_FALSE(torrent.info_hashes().has_v2());
  ASSERT_EQ(torrent.web_seeds().size(), 1u);
  // The one web seed is the package base URL itself. A client fetches the named files under it.
  EXPECT_EQ(torrent.web_seeds()[0].url, kUrl);

  std::set<std::string> files;
  std::int64_t total = 0;
  const lt::file_storage& storage = torrent.files();
  // Pad files are skipped: they take up piece space but are never on disk. Each real file's path
  // is relative to folder_ because the torrent's root is the package folder.
  for (const lt::file_index_t file : storage.file_range()) {
    if (storage.pad_file_at(file)) continue;
    files.insert(storage.file_path(file));
    total += storage.file_size(file);
    EXPECT_EQ(storage.file_size(file), static_cast<std::int64_t>(fs::file_size(folder_ / storage.file_path(file))));
  }
  EXPECT_EQ(files, (std::set<std::string>{"PixelRacer/setup.exe", "PixelRacer/setup.ini",
                                          "PixelRacer/PixelRacer.exe", "PixelRacer/PixelRacer.dat"}));
  // The total is more than the payload alone because the setup, its ini and the game travel with
  // it.
  EXPECT_GT(total, 3000);
}

TEST_F(DemoCatalogueTest, TheEntryMakesARecordThatInstallsWithTheSetupAndRunsTheGame) {
  DemoCatalogue catalogue(folder_, Programs());
  ASSERT_TRUE(catalogue.Add(Racer(), kUrl)) << catalogue.error();
  // Parses the catalogue entry the way the client does, to check that the client would install
  // with the setup and launch the game.
  const games::GameInfo game = games::ParseGameInfo(catalogue.packages()[0].entry);
  EXPECT_EQ(game.id, 20007);
  EXPECT_EQ(game.gameName, L"像素赛车");
  EXPECT_EQ(game.productName, "PixelRacer");
  // The setup path is relative to the download folder and starts with the torrent's root folder.
  EXPECT_EQ(game.setupFile, L"PixelRacer\\setup.exe");
  EXPECT_EQ(game.installType, games::kInstallOwnSetup);
  EXPECT_EQ(game.locationSearchType, 0);
  // The same registry value the ini writes, so after the setup runs the client finds the install
  // path there.
  EXPECT_EQ(game.searchString, L"HKEY_CURRENT_USER,SOFTWARE\\ParvoloDemo\\PixelRacer,InstallPath");
  EXPECT_EQ(game.gameLauncherEXE, L"PixelRacer.exe");
  EXPECT_EQ(game.gameRealRunExe, L"PixelRacer.exe");
  EXPECT_EQ(game.launchType, 1);
  // The run parameter is the game's run_seconds as text.
  EXPECT_EQ(game.runParam, L"5");
  EXPECT_EQ(game.torrentUrl, std::string(kUrl) + "PixelRacer.torrent");
  EXPECT_EQ(game.compatibilityModeReg, "");
  EXPECT_GT(game.gameSize, 0);
  // Four picture URLs, each checked to start with the images path under the package base and to
  // name a real, sound PNG of at least 32×32.
  for (const std::string& url : {game.icon.url, game.cover.url, game.background.url, game.shortcutIcon.url}) {
    SCOPED_TRACE(url);
    // rfind at position 0 returning 0 tests for a prefix.
    ASSERT_EQ(url.rfind(std::string(kUrl) + "images/PixelRacer-", 0), 0u);
    std::uint32_t width = 0, height = 0;
    // sizeof kUrl counts the closing NUL, so subtracting 1 cuts exactly the base URL. What is
    // left, such as images/PixelRacer-cover.png, is relative to folder_.
    EXPECT_TRUE(IsPng(ReadBytes(folder_ / url.substr(sizeof kUrl - 1)), width, height));
    EXPECT_GE(width, 32u);
    EXPECT_GE(height, 32u);
  }
}

TEST_F(DemoCatalogueTest, RefusesGamesItCannotLayOut) {
  // Each case should be refused. Its text goes into the failure trace.
  const struct {
    const char* what;
    DemoGame game;
    std::string url;
  } cases[] = {
      {"id below 10000", {.id = 9999, .product_name = "Other", .game_name = "x"}, kUrl},
      {"repeated id", {.id = 20007, .product_name = "Other", .game_name = "x"}, kUrl},
      {"repeated name", {.id = 20008, .product_name = "PixelRacer", .game_name = "x"}, kUrl},
      {"empty name", {.id = 20008, .product_name = "", .game_name = "x"}, kUrl},
      {"name with a slash", {.id = 20008, .product_name = "a/b", .game_name = "x"}, kUrl},
      {"dot dot", {.id = 20008, .product_name = "..", .game_name = "x"}, kUrl},
      {"name with a blank", {.id = 20008, .product_name = "Pixel Racer", .game_name = "x"}, kUrl},
      {"Chinese name", {.id = 20008, .product_name = "赛车", .game_name = "x"}, kUrl},
      {"URL without a final slash", {.id = 20008, .product_name = "Other", .game_name = "x"},
       "http://127.0.0.1:9"},
      {"no run time",
       {.id = 20008, .product_name = "Other", .game_name = "x", .payload_bytes = 10,
        .run_seconds = 0},
       kUrl},
      {"cloud saves in an MSI package",
       {.id = 20008, .product_name = "Other", .game_name = "x", .payload_bytes = 10,
        .run_seconds = 5, .install_type = kDemoInstallMsi, .cloud_saves = true},
       kUrl},
      {"settings program in a RAR package",
       {.id = 20008, .product_name = "Other", .game_name = "x", .payload_bytes = 10,
        .run_seconds = 5, .install_type = kDemoInstallRar, .settings_program = true},
       kUrl},
  };
  // Racer is added first so that the repeated id and repeated name cases collide with an accepted
  // game.
  DemoCatalogue catalogue(folder_, Programs());
  ASSERT_TRUE(catalogue.Add(Racer(), kUrl));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused game leaves an error message and does not change the package list.
    EXPECT_FALSE(catalogue.Add(c.game, c.url));
    EXPECT_FALSE(catalogue.error().empty());
    EXPECT_EQ(catalogue.packages().size(), 1u);
  }
  // No refused case leaves a folder behind for the name Other.
  EXPECT_FALSE(fs::exists(folder_ / "Other"));

  // The setup path here does not exist, so laying out a package fails when the programs are
  // missing.
  DemoCatalogue without_programs(folder_ / "none",
                                 {.setup = folder_ / "no-setup", .game = PARVOLO_DEMO_GAME});
  EXPECT_FALSE(without_programs.Add(Racer(), kUrl));
}

TEST_F(DemoCatalogueTest, LayingOutAgainReplacesTheOldPackage) {
  {
    // The first catalogue lives only in this block, so the second one starts over from what is on
    // disk.
    DemoCatalogue first(folder_, Programs());
    ASSERT_TRUE(first.Add(Racer(), kUrl));
  }
  // A file the catalogue did not write. Laying out again must remove the old package folder rather
  // than merge into it.
  test_support::WriteBytes(folder_ / "PixelRacer" / "stale.bin", "old");
  DemoCatalogue second(folder_, Programs());
  ASSERT_TRUE(second.Add(Racer(), kUrl));
  EXPECT_FALSE(fs::exists(folder_ / "PixelRacer" / "stale.bin"));
}

TEST_F(DemoCatalogueTest, APackageOfAnEarlierRunForTheSameServiceIsKept) {
  std::string first_hash;
  {
    // Same root, same programs and same URL as the later run, so that run can keep this package.
    DemoCatalogue first(folder_, Programs());
    ASSERT_TRUE(first.Add(Racer(), kUrl));
    first_hash = first.packages()[0].info_hash;
  }
  // Carrying the same programs, the kept package keeps its files and hash.
  const fs::path payload = folder_ / "PixelRacer" / "PixelRacer.dat";
  const std::string kept = ReadBytes(payload);
  // The torrent's write time tells whether the package was written again.
  const auto written = fs::last_write_time(folder_ / "PixelRacer.torrent");
  DemoCatalogue again(folder_, Programs());
  ASSERT_TRUE(again.Add(Racer(), kUrl));
  EXPECT_EQ(again.packages()[0].info_hash, first_hash);
  // An unchanged write time shows the torrent was not written again.
  EXPECT_EQ(fs::last_write_time(folder_ / "PixelRacer.torrent"), written);
  EXPECT_TRUE(ReadBytes(payload) == kept);
  // A kept package still gets a full entry pointing at the torrent under the current base.
  EXPECT_EQ(again.packages()[0].entry["NGD_TorrentUrl"].asString(), std::string(kUrl) + "PixelRacer.torrent");

  // For a package service elsewhere it is laid out again, its torrent naming the new one.
  DemoCatalogue moved(folder_, Programs());
  // Another base URL changes the web seed inside the torrent, so the package cannot be kept.
  ASSERT_TRUE(moved.Add(Racer(), "http://127.0.0.1:10/"));
  const lt::torrent_info info((folder_ / "PixelRacer.torrent").string());
  ASSERT_EQ(info.web_seeds().size(), 1u);
  EXPECT_EQ(info.web_seeds()[0].url, "http://127.0.0.1:10/");
}

// A root of an earlier build keeps packages carrying that build's programs (its setup
// program, the game inside an installer package), or no record of them at all: each is laid
// out again with this build's.
TEST_F(DemoCatalogueTest, AKeptPackageCarryingAnotherBuildsProgramsIsLaidOutAgain) {
  // One own-setup game and one RAR package. The second covers a game carried inside an installer
  // package.
  const DemoGame games[] = {Racer(), {.id = 20008, .product_name = "CrystalMine", .game_name = "水晶矿坑",
                                      .payload_bytes = 3000, .install_type = kDemoInstallRar}};
  // Swapping the two programs makes the first run's packages carry programs other than this
  // build's.
  const DemoPrograms earlier{.setup = PARVOLO_DEMO_GAME, .game = PARVOLO_DEMO_SETUP};
  // Two runs: one where the record names other programs, and one where the package carries this
  // build's programs but the record is missing.
  for (const bool record_kept : {true, false}) {
    SCOPED_TRACE(record_kept ? "another build's programs" : "no record of the programs");
    std::vector<std::string> hashes;
    {
      DemoCatalogue first(folder_, record_kept ? earlier : Programs());
      for (const DemoGame& game : games) ASSERT_TRUE(first.Add(game, kUrl)) << first.error();
      for (const DemoPackage& package : first.packages()) hashes.push_back(package.info_hash);
    }
    if (!record_kept)
      for (const DemoGame& game : games) fs::remove(folder_ / (game.product_name + ".programs"));
    const auto first_written = fs::last_write_time(folder_ / "PixelRacer.torrent");
    DemoCatalogue again(folder_, Programs());
    for (const DemoGame& game : games) ASSERT_TRUE(again.Add(game, kUrl)) << again.error();
    // A changed write time shows the package was laid out again in both runs.
    EXPECT_NE(fs::last_write_time(folder_ / "PixelRacer.torrent"), first_written);
    if (record_kept) {
      // Other programs, other files: other torrents.
      EXPECT_NE(again.packages()[0].info_hash, hashes[0]);
      EXPECT_NE(again.packages()[1].info_hash, hashes[1]);
    }
    // After laying out again, the package carries this build's setup and game.
    EXPECT_TRUE(ReadBytes(folder_ / "PixelRacer" / "setup.exe") == ReadBytes(PARVOLO_DEMO_SETUP));
    EXPECT_TRUE(ReadBytes(folder_ / "PixelRacer" / "PixelRacer.exe") == ReadBytes(PARVOLO_DEMO_GAME));
    // Laid out again, the packages are kept by the next run.
    const auto written = fs::last_write_time(folder_ / "CrystalMine.torrent");
    DemoCatalogue next(folder_, Programs());
    for (const DemoGame& game : games) ASSERT_TRUE(next.Add(game, kUrl)) << next.error();
    // The layout written by the run before is kept, so its torrent and hash stay the same.
    EXPECT_EQ(fs::last_write_time(folder_ / "CrystalMine.torrent"), written);
    EXPECT_EQ(next.packages()[1].info_hash, again.packages()[1].info_hash);
  }
}

TEST_F(DemoCatalogueTest, PublishingServesThePackagesAndListsTheGames) {
  Simulator simulator;
  ASSERT_TRUE(simulator.Start());
  DemoCatalogue catalogue(folder_, Programs());
  // Publish lays out the given games and serves them on the running simulator.
  ASSERT_TRUE(catalogue.Publish(simulator, StandardDemoGames())) << catalogue.error();
  ASSERT_EQ(catalogue.packages().size(), 3u);

  httplib::Client data("127.0.0.1", simulator.Port("data"));
  // The same form-encoded JsonData request the client sends to the data service. The reply must
  // name every published game id.
  auto list = data.Post("/data.ashx", R"(JsonData={"code":"10003"})", "application/x-www-form-urlencoded");
  ASSERT_TRUE(list);
  for (const DemoPackage& package : catalogue.packages()) {
    SCOPED_TRACE(package.game.product_name);
    EXPECT_NE(list->body.find("\"NGD_GameId\":" + std::to_string(package.game.id)), std::string::npos);
    const std::string torrent_url = package.entry["NGD_TorrentUrl"].asString();
    // Each torrent URL sits under the simulator's package URL. Cutting that prefix gives the path
    // to ask for on the package service's own port.
    ASSERT_EQ(torrent_url.rfind(simulator.PackageUrl(), 0), 0u);
    httplib::Client packages("127.0.0.1", simulator.Port(kPackageService));
    auto torrent = packages.Get(("/" + torrent_url.substr(simulator.PackageUrl().size())).c_str());
    ASSERT_TRUE(torrent);
    EXPECT_EQ(torrent->status, 200);
    // The service answers with the torrent file exactly as written on disk.
    EXPECT_TRUE(torrent->body == ReadBytes(package.torrent_file));
  }
  const std::set<std::string> names = {"星海远航", "龙城传说", "像素赛车"};
  // Every published game's name is one of the three standard ones.
  for (const DemoPackage& package : catalogue.packages()) EXPECT_EQ(names.count(package.game.game_name), 1u);
}

// Width and height from a PNG file's header.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return {0, 0};
  return {BigEndian(png, 16), BigEndian(png, 20)};
}

TEST_F(DemoCatalogueTest, EachDemoGameGetsItsOwnDrawnPictures) {
  DemoPrograms programs = Programs();
  // With an art folder given, a game that has drawn pictures there uses them.
  programs.art = PARVOLO_DEMO_ART;
  std::vector<DemoGame> games = StandardDemoGames();
  for (const DemoGame& game : InstallerDemoGames()) games.push_back(game);
  // Environment products are left out of the drawn-picture check. Only games shown to the user are
  // checked.
  for (const DemoGame& game : PrerequisiteDemoGames())
    if (!game.environment) games.push_back(game);
  // Every demo game is drawn, each picture of its own.
  std::set<std::string> seen;
  for (const DemoGame& game : games) {
    for (const auto& [end, width, height] : {std::tuple{"-icon.png", 48u, 48u}, std::tuple{"-cover.png", 180u, 240u},
                                             std::tuple{"-background.png", 320u, 180u}}) {
      // Each game needs three drawn files at fixed sizes: a 48×48 icon, a 180×240 cover and a
      // 320×180 background.
      const std::string drawn = ReadBytes(fs::path(PARVOLO_DEMO_ART) / (game.product_name + end));
      EXPECT_EQ(PngSize(drawn), std::make_pair(width, height)) << game.product_name << end;
      // set::insert reports false for bytes already seen, so no picture may equal any other
      // game's.
      EXPECT_TRUE(seen.insert(drawn).second) << game.product_name << end << " is another game's";
    }
  }
  // A drawn game gets its pictures; one without drawn pictures gets pictures made in code.
  DemoCatalogue catalogue(folder_, programs);
  ASSERT_TRUE(catalogue.Add(StandardDemoGames()[0], kUrl)) << catalogue.error();
  const DemoGame undrawn{.id = 20009, .product_name = "Undrawn", .game_name = "未画",
                         .payload_bytes = 3000, .run_seconds = 5};
  ASSERT_TRUE(catalogue.Add(undrawn, kUrl)) << catalogue.error();
  // A drawn picture is copied byte for byte into the catalogue's images folder.
  EXPECT_TRUE(ReadBytes(folder_ / "images" / "StarVoyage-cover.png") ==
              ReadBytes(fs::path(PARVOLO_DEMO_ART) / "StarVoyage-cover.png"));
  std::uint32_t width = 0, height = 0;
  // A game with no drawn files still gets a valid cover made in code, at the drawn cover's
  // 180-pixel width.
  EXPECT_TRUE(IsPng(ReadBytes(folder_ / "images" / "Undrawn-cover.png"), width, height));
  EXPECT_EQ(width, 180u);
  // A package kept from an earlier run takes this build's pictures.
  fs::remove(folder_ / "images" / "StarVoyage-icon.png");
  // Puts a different icon in place of the drawn one. The next run must copy this build's icon over
  // it.
  std::ofstream(folder_ / "images" / "StarVoyage-icon.png") << "old";
  DemoCatalogue again(folder_, programs);
  ASSERT_TRUE(again.Add(StandardDemoGames()[0], kUrl)) << again.error();
  EXPECT_TRUE(ReadBytes(folder_ / "images" / "StarVoyage-icon.png") ==
              ReadBytes(fs::path(PARVOLO_DEMO_ART) / "StarVoyage-icon.png"));
}

// The demo game with cloud saves and a settings program, installed by its setup: its record
// names the settings program and the installed saves folder, the settings program runs, and
// a backup of the saves goes to the simulator's cloud-save service and comes back.
TEST_F(DemoCatalogueTest, TheCloudSaveGameInstallsItsSavesAndSettingsAndItsSavesRoundTrip) {
  Simulator simulator;
  ASSERT_NO_FATAL_FAILURE(StartForClient(simulator));
  DemoCatalogue catalogue(folder_, Programs());
  // CloudSaveDemoGames is published on the simulator started for client requests. The tests read
  // the first package.
  ASSERT_TRUE(catalogue.Publish(simulator, CloudSaveDemoGames())) << catalogue.error();
  const DemoPackage& package = catalogue.packages()[0];
  EXPECT_EQ(package.game.game_name, "云端岛屿");

  const auto ini = demo_setup::ReadSetupIni(win::ToWindowsPath(package.folder / "setup.ini"));
  ASSERT_TRUE(ini.has_value());
  // The saves file and the settings program are part of what the setup installs, next to the game
  // and its payload.
  EXPECT_EQ(ini->files, (std::vector<std::wstring>{L"CloudIsland.exe", L"CloudIsland.dat", L"saves\\slot1.sav",
                                                    L"CloudIslandSettings.exe"}));
  std::string error;
  // Plans and then carries out the setup's install, as the setup program would. The result lands
  // under the host folder behind C:\Games.
  const auto plan = demo_setup::PlanInstall(package.folder, *ini, error);
  ASSERT_TRUE(plan.has_value()) << error;
  ASSERT_TRUE(demo_setup::CarryOut(*plan, error)) << error;

  games::GameInfo game = games::ParseGameInfo(package.entry);
  EXPECT_EQ(game.uploadAuthority, 1);
  EXPECT_EQ(game.configExePath, L"CloudIslandSettings.exe");
  // The saves folder comes from the entry's parent-folder code and subfolder, resolved against the
  // install path.
  game.ResolveSaveDataFolder(package.entry["NGD_SaveDataParentDirectory"].asInt(),
                             package.entry["NGD_SaveDataSubDirectory"].asString());
  EXPECT_TRUE(game.IsInstalled());
  EXPECT_EQ(game.savedataFolder, "C:\\Games\\CloudIsland\\saves");
  // ToHostPath gives the host folder behind the Windows saves path. The saved slot holds the text
  // the package wrote.
  const fs::path saves = *win::ToHostPath(L"C:\\Games\\CloudIsland\\saves");
  EXPECT_EQ(ReadBytes(saves / "slot1.sav"), "slot 1 of 云端岛屿\n");

  // The settings program is the game's own, and it only notes that it was opened.
  EXPECT_TRUE(game.RunConfigTool());
  // The settings program writes settings.log next to the saves. Polling for up to 10 s allows for
  // a slow start.
  EXPECT_TRUE(test_support::WaitUntil([&] { return fs::exists(saves.parent_path() / "settings.log"); }, std::chrono::seconds(10)));
  // No game.log shows that the game itself was not started.
  EXPECT_FALSE(fs::exists(saves.parent_path() / "game.log"));

  std::mutex mutex;
  std::condition_variable changed;
  std::optional<int> finished;
  // Shared state between the test and the engine's callback: the callback stores the finished
  // state under the mutex and wakes the waiter.
  webservices::CloudSaveOptions save_options = webservices::LoadCloudSaveOptions();
  // No pause before uploading, so the backup starts at once and finishes within the wait.
  save_options.pause_before_upload = std::chrono::milliseconds(0);
  save_options.on_finished = [&](int state) {
    std::lock_guard lock(mutex);
    finished = state;
    changed.notify_all();
  };
  // Waits up to 20 s for a finished state and returns -1 if none came. It clears the state so the
  // next wait sees only the next operation.
  auto wait_finished = [&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return finished.has_value(); });
    const int state = finished.value_or(-1);
    finished.reset();
    return state;
  };
  webservices::CloudSaveEngine engine(package.game.id, "u20006", "C:\\cache\\cloud\\", std::move(save_options));
  // Backs up the installed saves folder. The simulator's cloud-save family must then hold one
  // backup for this user.
  ASSERT_TRUE(engine.StartBackup(game.savedataFolder));
  EXPECT_EQ(wait_finished(), webservices::kCloudSaveUploadDone);
  EXPECT_EQ(simulator.Family<CloudSaveFamily>()->Backups("u20006", "20006").size(), 1u);
  // Changes the slot after the backup. Restoring backup 0 must bring back the original text.
  std::ofstream(saves / "slot1.sav", std::ios::trunc) << "changed";
  ASSERT_TRUE(engine.StartRestore(0, game.savedataFolder));
  EXPECT_EQ(wait_finished(), webservices::kCloudSaveCloudRestoreDone);
  EXPECT_EQ(ReadBytes(saves / "slot1.sav"), "slot 1 of 云端岛屿\n");
  simulator.Stop();
}

// The demo game with prerequisites: its catalogue record names its two environment
// products, which the list leaves out and the prerequisite request serves as environment
// records with their package sizes; each package installs with its own setup, after which
// its record reads as installed.
TEST_F(DemoCatalogueTest, ThePrerequisiteGameNamesItsEnvironmentsWhosePackagesInstall) {
  Simulator simulator;
  ASSERT_NO_FATAL_FAILURE(StartForClient(simulator));
  DemoCatalogue catalogue(folder_, Programs());
  ASSERT_TRUE(catalogue.Publish(simulator, PrerequisiteDemoGames())) << catalogue.error();
  // Three packages: the game and its two environments. The catalogue lists only the game.
  ASSERT_EQ(catalogue.packages().size(), 3u);
  EXPECT_EQ(simulator.Family<CatalogueFamily>()->Games().size(), 1u);

  games::GameRegistry registry;
  // The registry reads the list from the simulator the endpoints file names, and gets the one
  // game.
  ASSERT_EQ(registry.RefreshGameList(), 1);
  {
    // The lock is held while the test reads the registry's games.
    auto lock = registry.Lock();
    ASSERT_EQ(registry.games().size(), 1u);
    const games::GameInfo& game = registry.games().at(20007);
    EXPECT_EQ(game.gameName, L"符文工坊");
    // The game's record names its two environments by id, in this order.
    EXPECT_EQ(game.runEnvironments, (std::vector<int>{30001, 30002}));
  }
  // The first refresh fetches both missing environments. The second finds none missing.
  EXPECT_EQ(registry.RefreshEnvironments(), 2);
  EXPECT_EQ(registry.RefreshEnvironments(), 0);  // none missing: nothing asked
  const auto asked = simulator.RequestsTo(webservices::kDataServiceUrl);
  // Only one data request carries the prerequisite code, so the second refresh asked nothing.
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const RecordedRequest& r) { return r.body.find("10022") != std::string::npos; }),
            1);

  const struct {
    int id;
    const wchar_t* name;
    const char* product;
  } cases[] = {{30001, L"帕沃洛运行库", "ParvoloRuntime"}, {30002, L"演示媒体组件", "DemoMediaKit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    const auto package = std::find_if(catalogue.packages().begin(), catalogue.packages().end(),
                                      [&](const DemoPackage& p) { return p.game.id == c.id; });
    ASSERT_NE(package, catalogue.packages().end());
    const lt::torrent_info torrent(package->torrent_file.string());
    // Rounds the torrent's total size up to whole MiB. For example, 3000 bytes gives (3000 +
    // 1048575) >> 20 = 1, and the environment record must report that size.
    const int mib = static_cast<int>((torrent.total_size() + (1 << 20) - 1) >> 20);
    games::PackageInfo* environment = registry.FindInMap(c.id, registry.environments());
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->productType, games::kProductEnvironment);
    EXPECT_EQ(environment->gameName, c.name);
    EXPECT_EQ(environment->gameSize, mib);
    EXPECT_EQ(environment->torrentUrl, simulator.PackageUrl() + c.product + ".torrent");
    EXPECT_EQ(environment->setupFile, foundation::Utf8ToWide(c.product) + L"\\setup.exe");
    // An environment package carries no program of its own, only its payload for the setup to
    // install.
    EXPECT_FALSE(fs::exists(package->folder / (std::string(c.product) + ".exe")));
    // Before its setup runs, the record does not read as installed.
    EXPECT_FALSE(environment->IsInstalled());

    const auto ini = demo_setup::ReadSetupIni(win::ToWindowsPath(package->folder / "setup.ini"));
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ(ini->files, (std::vector<std::wstring>{foundation::Utf8ToWide(c.product) + L".dat"}));
    std::string error;
    const auto plan = demo_setup::PlanInstall(package->folder, *ini, error);
    ASSERT_TRUE(plan.has_value()) << error;
    ASSERT_TRUE(demo_setup::CarryOut(*plan, error)) << error;
    // After the setup runs, the record reads as installed from the install path it finds, under
    // C:\Runtimes.
    EXPECT_TRUE(environment->IsInstalled());
    EXPECT_EQ(environment->installpath, L"C:\\Runtimes\\" + foundation::Utf8ToWide(c.product) + L"\\");
  }
  // A game without prerequisites (the install button's fixed id) gets none.
  std::vector<games::PackageInfo> none(1);
  EXPECT_EQ(webservices::ClientRequest::GetGameEnvironments(10212, none), 1);
  // The call returns 1 and leaves the vector empty.
  EXPECT_TRUE(none.empty());
  simulator.Stop();
}

TEST_F(DemoCatalogueTest, TheSeedServesThePackagesToAPeer) {
  DemoCatalogue catalogue(folder_, Programs());
  ASSERT_TRUE(catalogue.Add(Racer(), kUrl));
  // The seed and the leecher bind different loopback addresses, so each sees the other as a
  // separate peer.
  DemoSeed seed("127.0.0.2");
  // The seed serves the catalogue's packages and must reach the seeding state for them within 20
  // s.
  ASSERT_TRUE(seed.Seed(catalogue));
  ASSERT_TRUE(test_support::WaitUntil([&] { return seed.AllSeeding(); }, std::chrono::seconds(20)));

  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  // Downloads into got, with its own status folder. Handle 0 means the torrent was not added.
  const bt::Handle handle =
      leecher.AddDownloader(catalogue.packages()[0].torrent_file, folder_ / "got", folder_ / "status");
  ASSERT_NE(handle, 0u);
  // Connects the leecher straight to the seed's port.
  ASSERT_TRUE(leecher.ConnectPeer(handle, "127.0.0.2", seed.Port()));
  ASSERT_TRUE(test_support::WaitUntil([&] { return leecher.GetState(handle) == bt::kStateSeeding; },
                                      std::chrono::seconds(20)));
  // The fetched payload equals the package's, byte for byte.
  EXPECT_TRUE(ReadBytes(folder_ / "got" / "PixelRacer" / "PixelRacer.dat") ==
              ReadBytes(folder_ / "PixelRacer" / "PixelRacer.dat"));
}

// The package service on 127.0.0.1 is a local-network web seed: the session's download limit
// holds for it as for any peer, and the download moves all along. (A web seed asks for a
// whole file's range at once; under the limit libtorrent granted that in one piece after up
// to 10 s, in which the connection read nothing, and the service dropped a reader that slow
// after 5 s: progress stood still for 10 s and more, then jumped by megabytes.)
TEST_F(DemoCatalogueTest, ADownloadFromThePackageServiceKeepsTheSessionsSpeedLimitSteadily) {
  using Clock = std::chrono::steady_clock;
  // 400 KiB/s. The 4 MiB payload below takes about 4194304 / 409600 ≈ 10.2 s at that rate.
  constexpr int kLimit = 400 * 1024;
  // Ten seconds' worth and more: a stall of the whole grant time shows.
  constexpr std::size_t kPayload = 4 * 1024 * 1024;
  // The longest time without progress: the kit grants a limited connection its bytes within
  // 2 s; generous for a loaded machine, well below the stalls of 10 s.
  constexpr auto kLongestStill = std::chrono::seconds(6);
  Simulator simulator;
  // The simulator's package service is the only source: the torrent's web seed points at it.
  ASSERT_TRUE(simulator.Start());
  DemoCatalogue catalogue(folder_, Programs());
  const DemoGame slow{.id = 20008, .product_name = "SlowRacer", .game_name = "慢速赛车",
                      .payload_bytes = kPayload, .run_seconds = 5};
  ASSERT_TRUE(catalogue.Publish(simulator, {slow})) << catalogue.error();

  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  // The limit applies to the whole session, web seed included.
  leecher.SetDownloadSpeedLimit(kLimit);
  const bt::Handle handle =
      leecher.AddDownloader(catalogue.packages()[0].torrent_file, folder_ / "got", folder_ / "status");
  ASSERT_NE(handle, 0u);
  bt::DownloaderInfo info;
  // Measured from the first bytes to the end, so the connection's start is left out.
  ASSERT_TRUE(test_support::WaitUntil([&] { return leecher.GetInfo(handle, info) && info.downloaded_bytes > 0; },
                                      std::chrono::seconds(20)));
  const Clock::time_point start = Clock::now();
  const std::uint64_t at_start = info.downloaded_bytes;
  // Every change of the downloaded bytes, as seconds since the start and bytes.
  std::ostringstream changes;
  Clock::time_point last_change = start;
  std::uint64_t last_bytes = at_start;
  Clock::duration longest_still{};
  bool seeding = false;
  const Clock::time_point deadline = start + std::chrono::seconds(120);
  // Polls every 20 ms until the leecher seeds or 120 s pass. Each change in downloaded bytes is
  // logged with its time for the failure messages.
  while (!seeding && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seeding = leecher.GetState(handle) == bt::kStateSeeding;
    ASSERT_TRUE(leecher.GetInfo(handle, info));
    const Clock::time_point now = Clock::now();
    if (info.downloaded_bytes != last_bytes) {
      changes << " " << std::chrono::duration<double>(now - start).count() << "s:+"
              << info.downloaded_bytes - last_bytes;
      last_bytes = info.downloaded_bytes;
      last_change = now;
    }
    // The time since the last change, kept at its largest over the whole download.
    longest_still = std::max(longest_still, now - last_change);
  }
  ASSERT_LE(longest_still, kLongestStill) << "no progress for " << std::chrono::duration<double>(longest_still).count()
                                          << " s; the changes:" << changes.str();
  ASSERT_TRUE(seeding) << "the changes:" << changes.str();
  // Measured to the last change rather than to the loop's end, so the polling tail does not lower
  // the rate.
  const double seconds = std::chrono::duration<double>(last_change - start).count();
  const double rate = static_cast<double>(info.downloaded_bytes - at_start) / seconds;
  // Held to the limit; below it on a loaded machine (the kit's quota comes in ticks, and a
  // connection that ends with quota left loses it: the service answers one file a
  // connection), never stalled.
  EXPECT_LE(rate, kLimit * 1.2) << seconds << " s; the changes:" << changes.str();
  // Bounds of 1.2 and 0.25 times the limit, i.e. 491520 and 102400 bytes per second.
  EXPECT_GE(rate, kLimit * 0.25) << seconds << " s; the changes:" << changes.str();
  EXPECT_TRUE(ReadBytes(folder_ / "got" / "SlowRacer" / "SlowRacer.dat") ==
              ReadBytes(catalogue.packages()[0].folder / "SlowRacer.dat"));
}

TEST_F(DemoCatalogueTest, TheProgramServesTheStandardGamesWithDemo) {
  // Starts the simulator as its own program with the demo catalogue turned on.
  SimProcess process;
  SimProcessOptions options;
  options.extra_arguments = {"--demo"};
  ASSERT_TRUE(process.Start(options));
  // The running program writes its service addresses to its settings file. The test takes them
  // from there.
  const auto endpoints = webservices::LoadServiceEndpoints(process.settings_file());
  ASSERT_TRUE(endpoints.has_value());
  const std::string packages = endpoints->Url(kPackageServiceSetting);
  ASSERT_EQ(packages.rfind("http://127.0.0.1:", 0), 0u);

  // The package URL ends in a slash. Dropping it leaves scheme, host and port for the client.
  httplib::Client client(packages.substr(0, packages.size() - 1));
  for (const DemoGame& game : StandardDemoGames()) {
    SCOPED_TRACE(game.product_name);
    auto torrent = client.Get(("/" + game.product_name + ".torrent").c_str());
    ASSERT_TRUE(torrent);
    EXPECT_EQ(torrent->status, 200);
    // The program lays out its demo packages under the platform root's platform-sim/demo folder,
    // and it serves those same torrent files.
    const fs::path demo = win::ParvoloRoot() / "platform-sim" / "demo";
    EXPECT_TRUE(torrent->body == ReadBytes(demo / (game.product_name + ".torrent")));
    EXPECT_TRUE(fs::exists(demo / game.product_name / "setup.exe"));
  }
  // The catalogue's version is the demo's own, above that of a plain simulator; its list
  // holds the game with prerequisites, whose two the prerequisite request gives.
  const std::string data = endpoints->Url(webservices::kDataServiceUrl);
  httplib::Client service(data.substr(0, data.find('/', 7)));
  const std::string path = data.substr(data.find('/', 7));
  // Posts one form-encoded request and returns the reply body, or an empty string if no reply
  // came.
  auto ask = [&](const std::string& body) {
    auto reply = service.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    return reply ? reply->body : std::string();
  };
  // The version reply carries the demo catalogue's version.
  EXPECT_NE(ask(R"(JsonData={"code":"10004"})").find("\"XNV_Version\":" + std::to_string(kDemoCatalogueVersion)),
            std::string::npos);
  EXPECT_GT(kDemoCatalogueVersion, 1);
  // The list carries the prerequisite game's environment ids as one comma-separated string.
  EXPECT_NE(ask(R"(JsonData={"code":"10003"})").find("\"NGD_RunEnvironments\":\"30001,30002\""), std::string::npos);
  // The prerequisite request for game 20007 returns both environment records.
  const std::string prerequisites = ask(R"(JsonData={"code":"10022","GameId":20007})");
  EXPECT_NE(prerequisites.find("\"NGD_GameId\":30001"), std::string::npos);
  EXPECT_NE(prerequisites.find("\"NGD_GameId\":30002"), std::string::npos);
  // The program stops with exit code 0.
  EXPECT_EQ(process.Stop(), 0);
}

}  // namespace
}  // namespace platform_sim
