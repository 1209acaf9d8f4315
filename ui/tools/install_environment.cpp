/*
 * Lists the runtime environments a game needs in a modal window. The install button sends a
 * one-way request to the data service and hands back the listed environments that are not yet
 * installed. InitWindow copies names and sizes out of the registry under its lock and builds the
 * rows after releasing it, keeping the ids in listed_ in row order. HandBackChosen looks each id
 * up again when the button is clicked, so install state is read at that moment.
 * ShowInstallEnvironment allocates the window on the heap, and OnFinalMessage deletes it.
 */
#include "ui/tools/install_environment.h"

#include <glog/logging.h>

#include <string>
#include <thread>

#include "foundation/detached_thread.h"
#include "ui/tools/modal_popup.h"
#include "webservices/http_client.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace client_ui {
namespace {

constexpr wchar_t kRowSkin[] = L"Authorization\\InstallEnvironment\\InstallEnvironmentListUI.xml";

class NoCustomControls : public ui::IDialogBuilderCallback {
 public:
  // No custom control types are supplied, so the row builder makes only the controls it knows
  // itself.
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view) override { return nullptr; }
};

}  // namespace

Environment::Environment(int gameId, int, games::GameRegistry& registry)
    : gameId_(gameId), registry_(registry) {}

void Environment::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  installbtn = pm.FindControl(L"installbtn");
  gamename = pm.FindControl(L"gamename");
  InstallEnvironmentVerticalLayout = pm.FindControl(L"InstallEnvironmentVerticalLayout");
  listInstallEnvironmentLayoutUI = pm.FindControlAs<ui::Container>(L"listInstallEnvironmentLayoutUI");
  if (InstallEnvironmentVerticalLayout != nullptr) InstallEnvironmentVerticalLayout->SetVisible(true);

  // This snapshot of each entry lets the rows be built after the registry lock is released,
  // without keeping registry pointers.
  struct Entry {
    int id;
    std::wstring name;
    int size;
  };
  std::vector<Entry> entries;
  std::wstring title;
  {
    auto lock = registry_.Lock();
    games::GameInfo* game = registry_.FindGame(gameId_);
    // For an unknown game, the title and the list stay as the skin has them, and listed_ stays
    // empty.
    if (game == nullptr) return;
    title = L"《" + game->gameName + L"》  需要以下环境才能够顺利运行";
    for (int id : game->runEnvironments) {
      games::PackageInfo* environment = registry_.FindInMap(id, registry_.environments());
      // Ids missing from the environment map are skipped and never handed back.
      if (environment != nullptr) entries.push_back({id, environment->gameName, environment->gameSize});
    }
  }
  if (gamename != nullptr) gamename->SetText(title);
  if (listInstallEnvironmentLayoutUI == nullptr) return;
  NoCustomControls builder;
  // New rows go after any children the skin already put in the list.
  int position = listInstallEnvironmentLayoutUI->GetCount();
  for (const Entry& entry : entries) {
    std::unique_ptr<ui::Control> row = BuildRow(kRowSkin, &builder, pm);
    // A row whose skin fails is skipped, and its id is not put in listed_.
    if (!row) continue;
    if (ui::Control* name = ItemOf(row.get(), 0)) name->SetText(entry.name);
    // The size is shown as the stored number, without a unit.
    if (ui::Control* size = ItemOf(row.get(), 1)) size->SetText(std::to_wstring(entry.size));
    listInstallEnvironmentLayoutUI->AddAt(std::move(row), position++);
    listed_.push_back(entry.id);
  }
}

void Environment::HandBackChosen() {
  for (const int id : listed_) {
    games::PackageInfo* environment = registry_.FindInMap(id, registry_.environments());
    if (environment == nullptr) continue;
    auto lock = registry_.Lock();
    // When no target was set, nothing is handed back, but the window still closes below.
    if (!environment->IsInstalled() && chosen_ != nullptr) chosen_->push_back(id);
  }
  Close(1);
}

void Environment::SendInstallRequest() {
  // From here on, the window's game id is the fixed request id, not the game it was opened for.
  gameId_ = kEnvironmentRequestGameId;
  const std::string url = webservices::ServiceUrl(webservices::kDataServiceUrl);
  // Without a URL, nothing is sent, but Notify still hands back the chosen ids and closes.
  if (url.empty()) {
    LOG(WARNING) << "No data service is set: the environment request is not sent";
    return;
  }
  // The body is a form field named JsonData that holds a small JSON object.
  const std::string body =
      "JsonData={\"code\":\"10022\",\"GameId\":" + std::to_string(kEnvironmentRequestGameId) + "}";
  // Off the window thread: the reply is not waited for.
  foundation::StartDetached("environment request", [url, body] {
    webservices::HttpClient client;
    client.Post(url.c_str(), body.c_str());
  });
}

void Environment::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  if (notification.sender == closeButton) {
    Close(1);
  } else if (notification.sender == installbtn) {
    // The request is started first; then the window hands back the ids and closes.
    SendInstallRequest();
    HandBackChosen();
  }
}

std::vector<int> ShowInstallEnvironment(int gameId, win::HWND owner) {
  std::vector<int> chosen;
  // The window is deleted by its own OnFinalMessage. chosen is filled during the modal run, so it
  // is complete when returned.
  auto* window = new Environment(gameId, 0);
  window->HandBackChosenTo(&chosen);
  if (!RunModalPopup(*window, owner)) LOG(ERROR) << "The prerequisites window could not be made";
  return chosen;
}

}  // namespace client_ui
