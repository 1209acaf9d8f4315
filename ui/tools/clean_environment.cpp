/*
 * Runs the clean-up window, which lists downloads the download centre reports as finished and lets
 * the user open or delete them. InitWindow builds one Row per finished task that management still
 * knows, fills in the picture and name from the product registry, then builds one list item per
 * row from a row skin. Each Row keeps pointers to its item's check, open and remove controls, and
 * Notify matches the click's sender against these to find the row. Deleting a row starts the
 * centre's async removal and takes the row out of both rows_ and the list.
 */
#include "ui/tools/clean_environment.h"

#include <glog/logging.h>

#include <algorithm>

#include "games/game_registry.h"
#include "foundation/common_msgbox.h"
#include "ui/sliding_notice.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {
namespace {

constexpr wchar_t kRowSkin[] = L"Authorization\\CleanEnvironment\\cleanlist.xml";

class NoCustomControls : public ui::IDialogBuilderCallback {
 public:
  // Returns null for every custom control the row skin asks for, so only the library's own
  // controls are built.
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view) override { return nullptr; }
};

}  // namespace

CleanEnvironment::CleanEnvironment(games::DownloadCentre& centre, games::GameManagement& management)
    : centre_(centre), management_(management) {}

void CleanEnvironment::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  listLayoutUI3 = pm.FindControlAs<ui::Container>(L"listLayoutUI3");
  btnallselect = pm.FindControlAs<ui::Option>(L"btnallselect");
  finished_ = centre_.Finished();
  games::GameRegistry& registry = management_.Registry();
  for (const std::string& key : finished_) {
    auto task = management_.FindTask(key);
    // Keys whose task management can no longer find get no row.
    if (!task) continue;
    Row row;
    row.key = key;
    row.name = task->productName;
    // Example: a packSizeMB of 3072 shows as 3.00GB.
    row.size = FormatText(L"%.2fGB", task->packSizeMB / 1024.0);
    {
      auto lock = registry.Lock();
      games::ProductInfo* product = nullptr;
      // The product type picks the registry table: 0 game, 1 patch, 2 environments, 3 tools; any
      // other type leaves the row without a picture or fallback name.
      switch (task->productType) {
        case 0: product = registry.FindGame(task->productID); break;
        case 1: product = registry.FindPatch(task->productID); break;
        case 2: product = registry.FindInMap(task->productID, registry.environments()); break;
        case 3: product = registry.FindInMap(task->productID, registry.tools()); break;
        default: break;
      }
      if (product != nullptr) {
        row.picture = product->icon.filePath;
        if (row.name.empty()) row.name = product->gameName;
      }
    }
    rows_.push_back(std::move(row));
  }
  if (listLayoutUI3 == nullptr) return;
  // The list stays hidden while it is filled, then shows its rows.
  listLayoutUI3->SetVisible(false);
  // The rows are reversed, so the list shows the last finished task first, and rows_ keeps the
  // same order as the list items.
  std::reverse(rows_.begin(), rows_.end());
  NoCustomControls builder;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::unique_ptr<ui::Control> built = BuildRow(kRowSkin, &builder, pm);
    if (!built) continue;
    Row& row = rows_[i];
    // The row skin's items are read by position: 0 check option, 1 picture, 2 name, 3 size, 4 open
    // button, 5 delete button.
    if (ui::Control* picture = ItemOf(built.get(), 1); picture != nullptr && !row.picture.empty()) {
      picture->SetBkImage(L"file='" + row.picture + L"'");
    }
    if (ui::Control* name = ItemOf(built.get(), 2)) name->SetText(row.name);
    if (ui::Control* size = ItemOf(built.get(), 3)) size->SetText(row.size);
    row.check = dynamic_cast<ui::Option*>(ItemOf(built.get(), 0));
    row.open = ItemOf(built.get(), 4);
    row.remove = ItemOf(built.get(), 5);
    // Row i is inserted at list index i, so a click found in rows_ maps to the same item on
    // screen.
    listLayoutUI3->AddAt(std::move(built), static_cast<int>(i));
  }
  listLayoutUI3->SetVisible(true);
}

void CleanEnvironment::RemoveRow(std::size_t index) {
  if (index >= rows_.size()) return;
  if (listLayoutUI3 != nullptr && rows_[index].check != nullptr) {
    // The check option's parent is taken as the row's list item; a row with no check is only
    // dropped from rows_.
    listLayoutUI3->Remove(rows_[index].check->GetParent());
  }
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CleanEnvironment::SelectAll(bool selected) {
  for (Row& row : rows_) {
    if (row.check != nullptr) row.check->Selected(selected);
  }
}

void CleanEnvironment::ShowNotice() {
  // The notice widens out of this window's bottom-right corner; it owns itself once made.
  auto* notice = new RichTextWnd;
  // CreateAndShow deletes the notice itself when it fails, so it is not freed here.
  if (!Slidingwndbase::CreateAndShow(hwnd_, notice)) {
    LOG(ERROR) << "clean-up: the select-all notice could not be made";
    return;
  }
  ++noticesShown_;
  lastNotice_ = notice->GetHWND();
}

void CleanEnvironment::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  ui::Control* sender = notification.sender;
  const std::wstring& name = sender->GetName();
  if (sender == closeButton) {
    Close(1);
  } else if (name == L"btncancel") {
    SelectAll(false);
    if (btnallselect != nullptr) btnallselect->Selected(false);
  } else if (name == L"btnallselect") {
    ShowNotice();
    // Rows take the opposite of the option's selected state as read here; with no option found,
    // every row is selected.
    SelectAll(btnallselect == nullptr || !btnallselect->IsSelected());
  } else if (name == L"openfile") {
    // When the centre reports no finished tasks, folder opens are ignored.
    if (centre_.Finished().empty()) return;
    for (const Row& row : rows_) {
      if (row.open == sender) {
        if (auto task = management_.FindTask(row.key)) centre_.OpenTaskFolder(task);
      }
    }
  } else if (name == L"btndelete") {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].remove != sender) continue;
      // A single delete needs the row's check to be selected, otherwise an error box is shown and
      // nothing is removed.
      if (rows_[i].check == nullptr || !rows_[i].check->IsSelected()) {
        ShowErrorBox(kSelectToDeleteText, hwnd_);
        return;
      }
      if (ShowConfirmBox(kConfirmDeleteFilesText, hwnd_) != kMessageBoxOk) return;
      if (centre_.Finished().empty()) return;
      if (auto task = management_.FindTask(rows_[i].key)) centre_.RemoveTaskAsync(task);
      // The function returns right after removing, because the erase has shifted rows_ and i no
      // longer points at the same row.
      RemoveRow(i);
      return;
    }
  } else if (name == L"btnmuldelete") {
    if (ShowConfirmBox(kConfirmDeleteFilesText, hwnd_) != kMessageBoxOk) return;
    // i only advances past unselected rows, because removing row i moves the next row into index
    // i.
    for (std::size_t i = 0; i < rows_.size();) {
      // The bulk delete stops as soon as the centre reports no finished tasks, and any selected
      // rows after that point stay.
      if (centre_.Finished().empty()) break;
      if (rows_[i].check == nullptr || !rows_[i].check->IsSelected()) {
        ++i;
        continue;
      }
      if (auto task = management_.FindTask(rows_[i].key)) centre_.RemoveTaskAsync(task);
      RemoveRow(i);
    }
  }
}

void ShowCleanEnvironment(games::DownloadCentre& centre, games::GameManagement& management,
                          win::HWND owner) {
  auto* window = new CleanEnvironment(centre, management);
  if (!RunModalPopup(*window, owner)) LOG(ERROR) << "The clean-up window could not be made";
}

}  // namespace client_ui
