// The game registry against the platform simulator: lookups, refreshes and picture caching.
#include "games/game_registry.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "foundation/app_folders.h"
#include "games/picture_cache.h"
#include "platform/win/paths.h"
#include "tests/support/catalogue_simulator.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace games {
namespace {

using platform_sim::CatalogueFamily;
using namespace std::chrono_literals;
using test_support::ReadWindowsFile;

// The base fixture supplies simulator_, catalogue_ and helpers such as DataRequestCount and
// ServePicture. root_ is built before registry_, so the caches the registry writes land below the
// root.
class GameRegistryTest : public test_support::CatalogueSimulatorTest {
 protected:
  test_support::ScopedRoot root_;
  GameRegistry registry_;
};

// A record in the map with an id below 10000 is still not returned, while 10000 itself is. A
// missing game such as 10001 comes back as null without a request, unlike a missing patch.
TEST_F(GameRegistryTest, GamesBelowTenThousandAreNeverFound) {
  {
    auto lock = registry_.Lock();
    registry_.games()[9999].id = 9999;
    registry_.games()[10000].id = 10000;
  }
  EXPECT_EQ(registry_.FindGame(9999), nullptr);
  EXPECT_EQ(registry_.Find(9999, kProductGame), nullptr);
  ASSERT_NE(registry_.FindGame(10000), nullptr);
  EXPECT_EQ(registry_.Find(10000, kProductGame), registry_.FindGame(10000));
  EXPECT_EQ(registry_.FindGame(10001), nullptr);
  EXPECT_EQ(DataRequestCount(), 0u);
}

// With empty maps, Find answers null for these types at each tried id and asks the service
// nothing.
TEST_F(GameRegistryTest, EnvironmentsAndToolsAreNeverFound) {
  for (int id : {1, 10000, 20000}) {
    EXPECT_EQ(registry_.Find(id, kProductEnvironment), nullptr);
    EXPECT_EQ(registry_.Find(id, kProductTools), nullptr);
  }
  EXPECT_EQ(DataRequestCount(), 0u);
}

// The prerequisites that the games name and the map lacks are asked once per game that
// names a missing one; a reply fills only the ids its game names, as environment records;
// a failed request leaves them missing, to be asked again. The added records' icons are
// cached on the way.
TEST_F(GameRegistryTest, MissingPrerequisitesAreAskedPerGameAndFillOnlyTheNamedIds) {
  {
    auto lock = registry_.Lock();
    registry_.games()[20001].runEnvironments = {30001, 30002};
    registry_.games()[20002].runEnvironments = {30002};  // covered by the first game's request
    registry_.games()[20003].runEnvironments = {30003};
    // operator[] creates 20004 with no prerequisites, so it causes no request.
    registry_.games()[20004];  // none
    // 30003 already exists, so 20003 names nothing missing.
    registry_.environments()[30003].gameName = L"kept";
  }
  auto entry = [](int id, const char* name) {
    Json::Value value = CatalogueFamily::SampleGame(id);
    value["NGD_ShortName"] = name;
    return value;
  };
  Json::Value reply(Json::objectValue);
  reply["resultCode"] = 1;
  Json::Value runtimeEntry = entry(30001, "运行库");
  runtimeEntry["NU_IconUrl"] = ServePicture("/img/runtime.png", "PNG-RT");
  reply["result"].append(runtimeEntry);
  reply["result"].append(entry(30002, "媒体"));
  reply["result"].append(entry(30009, "not named"));
  platform_sim::ScriptedReply answer;
  Json::StreamWriterBuilder writer;
  writer["emitUTF8"] = true;
  answer.body = Json::writeString(writer, reply);
  // The scripted reply answers only a request whose body names game 20001.
  answer.body_contains = "\"GameId\":20001";
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, answer));

  // The result 2 matches the two named ids added, 30001 and 30002. Only one request is made,
  // because 20002's only prerequisite is covered by 20001's request and 20003's is already
  // present.
  EXPECT_EQ(registry_.RefreshEnvironments(), 2);
  const auto requests = simulator_.RequestsTo(webservices::kDataServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"(JsonData={"code":"10022","GameId":20001})");
  {
    // The icon is on disk before any lookup: a lookup on the window thread fetches nothing.
    auto lock = registry_.Lock();
    EXPECT_EQ(ReadWindowsFile(registry_.environments().at(30001).icon.filePath), "PNG-RT");
  }
  // FindInMap looks the id up directly in the map it is given. The record was stored as an
  // environment.
  PackageInfo* runtime = registry_.FindInMap(30001, registry_.environments());
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(runtime->productType, kProductEnvironment);
  EXPECT_EQ(runtime->gameName, L"运行库");
  EXPECT_EQ(registry_.Find(30002, kProductEnvironment)->gameName, L"媒体");
  EXPECT_EQ(registry_.Find(30009, kProductEnvironment), nullptr);
  EXPECT_EQ(registry_.Find(30003, kProductEnvironment)->gameName, L"kept");

  // Nothing missing: nothing asked. A failed request leaves the prerequisite missing.
  EXPECT_EQ(registry_.RefreshEnvironments(), 0);
  // The count is still 1: the second refresh found nothing missing.
  EXPECT_EQ(DataRequestCount(), 1u);
  {
    auto lock = registry_.Lock();
    registry_.games()[20005].runEnvironments = {30005};
  }
  platform_sim::ScriptedReply dropped;
  dropped.delivery = platform_sim::Delivery::DropConnection;
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, dropped));
  // The dropped connection yields 0 added records and adds no record for 30005.
  EXPECT_EQ(registry_.RefreshEnvironments(), 0);
  EXPECT_EQ(registry_.Find(30005, kProductEnvironment), nullptr);
  const auto later = simulator_.RequestsTo(webservices::kDataServiceUrl);
  // Every request after the first names 20005 alone, so nothing else was asked again.
  ASSERT_GT(later.size(), 1u);
  for (std::size_t i = 1; i < later.size(); ++i)
    EXPECT_EQ(later[i].body, R"(JsonData={"code":"10022","GameId":20005})");
}

// The missing patch causes exactly one request, with code 10011 and the id sent as a string. With
// no scripted answer, the result is null and no placeholder record is added to the map.
TEST_F(GameRegistryTest, MissingPatchIsAskedForOnceAndStaysMissingOnFailure) {
  EXPECT_EQ(registry_.FindPatch(31), nullptr);
  const auto requests = simulator_.RequestsTo(webservices::kDataServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"(JsonData={"code":"10011","PatchId":"31"})");
  auto lock = registry_.Lock();
  EXPECT_EQ(registry_.patches().count(31), 0u);
}

TEST_F(GameRegistryTest, MissingPatchIsFetchedAndItsIconCached) {
  Json::Value patch = CatalogueFamily::SamplePatch(32);
  patch["IconImgUrl"] = ServePicture("/img/patch32.png", "PNG-32");
  catalogue_->SetPatch(32, patch);
  PackageInfo* found = registry_.FindPatch(32);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->version, "1.0.32");
  // The cached name comes from PictureCacheName of the URL and is joined to the image cache
  // folder.
  EXPECT_EQ(found->icon.filePath, foundation::GetImageCacheFolder() + PictureCacheName(patch["IconImgUrl"].asString()));
  EXPECT_EQ(ReadWindowsFile(found->icon.filePath), "PNG-32");
  // Found in the map now: no further request, same record.
  const std::size_t requests = simulator_.Requests().size();
  // The second lookup returns the stored pointer and sends no request.
  EXPECT_EQ(registry_.Find(32, kProductPatch), found);
  EXPECT_EQ(simulator_.Requests().size(), requests);
}

// A refresh rewrites the catalogue fields of the existing record in place and sets needsSave. It
// keeps the install path, status, mask image and the icon and background cache paths, and clears
// the cover's path.
TEST_F(GameRegistryTest, RefreshOfAnInstalledGameKeepsItsLocalState) {
  catalogue_->AddGame(CatalogueFamily::SampleGame(10005));
  GameInfo* game = nullptr;
  {
    auto lock = registry_.Lock();
    game = &registry_.games()[10005];
    game->id = 10005;
    game->gameName = L"old name";
    game->productName = "Old";
    game->installpath = L"D:\\Games\\Old\\";
    game->status = kStatusRunning;
    game->maskImage = L"mask3.png";
    game->icon = {L"i.png", L"C:\\cache\\i.png", "http://old/i.png"};
    game->background = {L"b.jpg", L"C:\\cache\\b.jpg", "http://old/b.jpg"};
    game->cover = {L"c.jpg", L"C:\\cache\\c.jpg", "http://old/c.jpg"};
  }
  ASSERT_TRUE(registry_.RefreshGame(10005));
  EXPECT_EQ(registry_.FindGame(10005), game);  // the same record, overwritten in place
  EXPECT_EQ(game->gameName, L"游戏 10005");
  EXPECT_EQ(game->productName, "Game10005");
  EXPECT_EQ(game->icon.url, "http://127.0.0.1/img/icon10005.png");
  EXPECT_TRUE(game->needsSave);
  EXPECT_EQ(game->installpath, L"D:\\Games\\Old\\");
  EXPECT_EQ(game->status, kStatusRunning);
  EXPECT_EQ(game->maskImage, L"mask3.png");
  EXPECT_EQ(game->icon.filePath, L"C:\\cache\\i.png");
  EXPECT_EQ(game->icon.fileName, L"i.png");
  EXPECT_EQ(game->background.filePath, L"C:\\cache\\b.jpg");
  EXPECT_TRUE(game->cover.filePath.empty());  // only background and icon are taken over
}

// 10006 exists only in the map, 10007 in neither place. Neither refresh succeeds: the name is kept
// and 10007 is not added.
TEST_F(GameRegistryTest, FailedRefreshChangesNothing) {
  {
    auto lock = registry_.Lock();
    registry_.games()[10006].gameName = L"kept";
  }
  EXPECT_FALSE(registry_.RefreshGame(10006));  // not in the simulator's catalogue
  EXPECT_FALSE(registry_.RefreshGame(10007));
  EXPECT_EQ(registry_.FindGame(10006)->gameName, L"kept");
  EXPECT_EQ(registry_.FindGame(10007), nullptr);
  ScriptDroppedConnection();
  EXPECT_FALSE(registry_.RefreshGame(10006));
  EXPECT_EQ(registry_.FindGame(10006)->gameName, L"kept");
}

TEST_F(GameRegistryTest, RefreshOfANewGameAddsIt) {
  catalogue_->AddGame(CatalogueFamily::SampleGame(10008));
  ASSERT_TRUE(registry_.RefreshGame(10008));
  GameInfo* game = registry_.FindGame(10008);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->setupFile, L"Game10008\\setup.rar");
}

// The held reply blocks the refresh inside its request. WaitForRequests makes sure the request has
// been sent before the lookup. The 20-second timeouts keep the refresh from giving up before
// ReleaseHeldReplies.
TEST_F(GameRegistryTest, LookupsDoNotWaitForARefreshInProgress) {
  {
    auto lock = registry_.Lock();
    registry_.games()[10010].gameName = L"other";
  }
  catalogue_->AddGame(CatalogueFamily::SampleGame(10009));
  platform_sim::ScriptedReply slow;
  slow.body = R"({"resultCode":1,"result":[{"NGD_GameId":10009}]})";
  slow.held = true;
  test_support::UseShortTimeouts(20s);  // the refresh waits for the release, not its time
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, slow));
  auto refresh = std::async(std::launch::async, [this] { return registry_.RefreshGame(10009); });
  ASSERT_TRUE(simulator_.WaitForRequests(1, 5s));
  // The lookup is answered while the refresh still waits for its held reply.
  EXPECT_NE(registry_.FindGame(10010), nullptr);
  EXPECT_EQ(refresh.wait_for(0s), std::future_status::timeout);
  simulator_.ReleaseHeldReplies();
  EXPECT_TRUE(refresh.get());
}

// A list of two games gives 1 and an empty list gives 0. The record at the held pointer is
// overwritten, never replaced, and the empty list removes neither game.
TEST_F(GameRegistryTest, GameListOverwritesRecordsInPlaceAndKeepsThemOnAnEmptyList) {
  GameInfo* held = nullptr;
  {
    auto lock = registry_.Lock();
    held = &registry_.games()[10001];
    held->gameName = L"held";
  }
  catalogue_->SetGames({CatalogueFamily::SampleGame(10001), CatalogueFamily::SampleGame(10002)});
  ASSERT_EQ(registry_.RefreshGameList(), 1);
  EXPECT_EQ(registry_.FindGame(10001), held);
  EXPECT_EQ(held->gameName, L"游戏 10001");
  ASSERT_NE(registry_.FindGame(10002), nullptr);

  catalogue_->SetGames({});
  EXPECT_EQ(registry_.RefreshGameList(), 0);
  EXPECT_EQ(registry_.FindGame(10001), held);
  EXPECT_EQ(held->gameName, L"游戏 10001");
  EXPECT_NE(registry_.FindGame(10002), nullptr);
}

TEST_F(GameRegistryTest, PictureIsCachedOnceUnderItsOwnNameAndRefreshedOnAsk) {
  // ScriptUse::Once serves the first picture a single time, so a later request for it fails.
  const std::string first = ServePicture("/a/icon.png", "first", platform_sim::ScriptUse::Once);
  const std::string second = ServePicture("/b/icon.png", "second");
  ProductInfo product;
  product.icon.url = first;
  ASSERT_TRUE(product.CachePicture(product.icon, false));
  EXPECT_EQ(ReadWindowsFile(product.icon.filePath), "first");
  EXPECT_EQ(product.icon.filePath, foundation::GetImageCacheFolder() + product.icon.fileName);
  // Cached: no second request.
  ASSERT_TRUE(product.CachePicture(product.icon, false));
  EXPECT_EQ(RequestsTo("/a/icon.png"), 1u);

  // The same file name under another URL is another file.
  PictureInfo other{L"", L"", second};
  // Both URLs end in icon.png, yet the cache name is derived from the whole URL, so the two land
  // in separate files.
  ASSERT_TRUE(product.CachePicture(other, false));
  EXPECT_NE(other.filePath, product.icon.filePath);
  EXPECT_EQ(ReadWindowsFile(other.filePath), "second");
  EXPECT_EQ(ReadWindowsFile(product.icon.filePath), "first");

  // A refresh asks again; when that fails the old copy stays and the path is still given.
  EXPECT_FALSE(product.CachePicture(product.icon, true));
  EXPECT_EQ(RequestsTo("/a/icon.png"), 2u);
  EXPECT_EQ(ReadWindowsFile(product.icon.filePath), "first");
}

// Failed downloads still set filePath to the cache name the URL would have. Neither the 404 nor
// the file URL leaves anything in the cache folder.
TEST_F(GameRegistryTest, FailedPictureDownloadLeavesNoFile) {
  ProductInfo product;
  product.icon.url = simulator_.BaseUrl("data") + "/missing.png";  // 404
  EXPECT_FALSE(product.CachePicture(product.icon, false));
  EXPECT_EQ(product.icon.filePath, foundation::GetImageCacheFolder() + PictureCacheName(product.icon.url));
  EXPECT_FALSE(std::filesystem::exists(*win::ToHostPath(product.icon.filePath)));
  const auto cache = *win::ToHostPath(foundation::GetImageCacheFolder());
  EXPECT_TRUE(std::filesystem::is_empty(cache));

  product.icon.url = "file:///etc/passwd";
  EXPECT_FALSE(product.CachePicture(product.icon, false));
  EXPECT_TRUE(std::filesystem::is_empty(cache));
}

}  // namespace
}  // namespace games
