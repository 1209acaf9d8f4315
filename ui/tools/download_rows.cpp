/*
 * Builds and refreshes the rows of the download-centre list. CDownloadLayout makes each row from
 * the row skin through a DownloadRowBuilder and takes the picture and name from the game registry.
 * It takes the size and completion time from the management's task and stores the task key as the
 * row's user data, which is how every later lookup finds the task. CDownloadContainer switches a
 * row between its downloading and completed items by visibility and rewrites texts and images as
 * progress, pause, install and speed-up states change.
 */
#include "ui/tools/download_rows.h"

#include "foundation/text_conversions.h"
#include "games/game_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/paint_manager.h"
#include "ui/tools/download_centre_frame.h"
#include "ui/tools/download_size_text.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {
namespace {

constexpr wchar_t kVipLoading[] = L"file='DownloadCenter\\viploading.png'";
constexpr wchar_t kVipLoad[] = L"file='DownloadCenter\\vipload.png'";
constexpr wchar_t kWaitImage[] = L"file='DownloadCenter\\wait.png'";

// These helpers ignore a null control, so a skin that lacks an item leaves that part of the row
// blank instead of failing.
void Show(ui::Control* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void SetItemText(ui::Control* control, const std::wstring& text) {
  if (control != nullptr) control->SetText(text);
}

// Only buttons take the two images; any other control is left unchanged.
void SetButtonImages(ui::Control* control, const std::wstring& normal, const std::wstring& hot) {
  auto* button = dynamic_cast<ui::Button*>(control);
  if (button == nullptr) return;
  button->SetNormalImage(normal);
  button->SetHotImage(hot);
}

// Both states use a 12-pixel-wide strip: its top 12 pixel rows are the normal image and the next
// 12 the hover image.
void SetPauseImages(ui::Control* control, bool paused) {
  const wchar_t* file = paused ? L"stop.png" : L"start.png";
  SetButtonImages(control,
                  std::wstring(L"file='DownloadCenter\\") + file + L"' source='0,0,12,12'",
                  std::wstring(L"file='DownloadCenter\\") + file + L"' source='0,12,12,24'");
}

std::wstring PictureImage(const std::wstring& path) {
  return path.empty() ? std::wstring() : L"file='" + path + L"'";
}

}  // namespace

// AddRow stores the key as wide text in the user data; it is read back as UTF-8, the form that
// FindTask and TaskStatus take.
std::string CDownloadContainer::Key() const { return foundation::WideToUtf8(GetUserData()); }

ui::Control* CDownloadContainer::Item(int index) const { return GetItemAt(index); }

ui::Control* CDownloadContainer::SubItem(int index, int sub) const {
  return ItemOf(Item(index), sub);
}

// A queued row shows the plain speed-up image and stays clickable even when accelerated. Only an
// accelerated row that is not queued shows the busy image and is disabled.
void CDownloadContainer::SetupDownloadingRow(const std::wstring& picture, const std::wstring& name,
                                             bool accelerated, bool queued) {
  if (ui::Control* item = Item(kRowPicture)) item->SetBkImage(PictureImage(picture));
  SetItemText(Item(kRowName), name);
  for (int index : {kRowBarBack, kRowBar, kRowProgressTexts, kRowDownloadButtons}) {
    Show(Item(index), true);
  }
  Show(Item(kRowCompletedTexts), false);
  Show(Item(kRowCompletedButtons), false);
  Show(Item(kRowMarker), false);
  if (ui::Control* status = SubItem(kRowDownloadButtons, 0)) status->SetName(L"downloadStatus");
  if (ui::Control* remove = SubItem(kRowDownloadButtons, 1)) remove->SetName(L"downloadDelete");
  if (ui::Control* vip = Item(kRowVipLoad)) {
    vip->SetName(L"vipload");
    const bool speeded = accelerated && !queued;
    vip->SetBkImage(speeded ? kVipLoading : kVipLoad);
    vip->SetEnabled(!speeded);
  }
}

void CDownloadContainer::SetupCompletedRow(const std::wstring& picture, const std::wstring& name,
                                           int packSizeMB, std::uint64_t packBytes,
                                           const std::wstring& completedTime) {
  if (ui::Control* item = Item(kRowPicture)) item->SetBkImage(PictureImage(picture));
  SetItemText(Item(kRowName), name);
  for (int index : {kRowBarBack, kRowBar, kRowProgressTexts, kRowDownloadButtons}) {
    Show(Item(index), false);
  }
  Show(Item(kRowCompletedTexts), true);
  Show(Item(kRowCompletedButtons), true);
  SetItemText(SubItem(kRowCompletedTexts, 0), PackSizeText(packBytes, packSizeMB));
  SetItemText(SubItem(kRowCompletedTexts, 1), completedTime);
  // Item 0 is the install marker, which stays hidden until UpdateInstallState shows it; only the
  // three action buttons are made visible here.
  const wchar_t* names[] = {L"installStatus", L"reInstall", L"openFiles", L"completeDelete"};
  for (int i = 0; i < 4; ++i) {
    ui::Control* button = SubItem(kRowCompletedButtons, i);
    if (button == nullptr) continue;
    button->SetName(names[i]);
    if (i > 0) button->SetVisible(true);
  }
  Show(Item(kRowMarker), false);
  Show(Item(kRowVipLoad), false);
}

void CDownloadContainer::UpdateProgress(games::DownloadTaskInfo& task) {
  games::IDownloader* downloader = task.downloader;
  if (downloader == nullptr) {
    // Without a downloader the size comes from the task: packBytes when known, otherwise
    // packSizeMB shifted into bytes, so 300 MB gives 314572800.
    const std::uint64_t total = task.packBytes != 0 ? task.packBytes : static_cast<std::uint64_t>(task.packSizeMB) << 20;
    SetItemText(SubItem(kRowProgressTexts, 0), WaitingSizesText(total));
    SetItemText(SubItem(kRowProgressTexts, 1), L"");
    if (task.taskStatus == games::kTaskPaused) {
      // Waits for the person: the start button takes it up.
      SetItemText(SubItem(kRowProgressTexts, 2), kPausedText);
      SetPauseImages(SubItem(kRowDownloadButtons, 0), true);
    } else {
      SetItemText(SubItem(kRowProgressTexts, 2), kWaitingText);
      SetButtonImages(SubItem(kRowDownloadButtons, 0), kWaitImage, kWaitImage);
    }
    Show(Item(kRowMarker), false);
    Show(Item(kRowVipLoad), false);
    return;
  }
  const std::uint64_t done = downloader->DownloadedSize();
  const std::uint64_t total = downloader->TotalSize();
  SetItemText(SubItem(kRowProgressTexts, 0),
          ProgressSizesText(done, total) + L"-" + FormatText(L"%.2f", static_cast<double>(downloader->Percent())) + L"%");
  // The speed is cut to a whole number before it is formatted.
  SetItemText(SubItem(kRowProgressTexts, 1), FormatText(L"%dKB/秒", static_cast<int>(downloader->DownloadSpeed())));
  const wchar_t* kitState = downloader->StateText();
  // A download that gets nothing says so, with the cause, rather than "下载中".
  const std::wstring state = !task.sourceWait.empty() ? SourceWaitText(task.sourceWait)
                             : kitState == nullptr    ? std::wstring()
                                                      : std::wstring(kitState);
  SetItemText(SubItem(kRowProgressTexts, 2), state);
  // A failed or waiting task has no speed: its state (the cause, such as a full disk) takes
  // the speed's place too, and the whole text shows on hover.
  const bool wide = task.failed || !task.sourceWait.empty();
  ui::Control* speed = SubItem(kRowProgressTexts, 1);
  if (ui::Control* label = SubItem(kRowProgressTexts, 2); label != nullptr && speed != nullptr) {
    Show(speed, !wide);
    ui::Rect place = label->GetFloatPos();
    // A wide state moves the state label's left edge to the speed text's left edge, taking its
    // place; otherwise the label starts where the speed text ends. The position is written only
    // when it changed.
    const int left = wide ? speed->GetFloatPos().left : speed->GetFloatPos().right;
    if (place.left != left) {
      place.left = left;
      label->SetFloatPos(place);
    }
    label->SetToolTip(state);
  }
  if (ui::Control* bar = Item(kRowBar)) {
    // The percent is whole and computed from bytes, 0 when the total is unknown: 50 MB of 200 MB
    // gives 25, and a 200-pixel bar then shows 50 pixels.
    const int percent = total == 0 ? 0 : static_cast<int>(done * 100 / total);
    const int width = percent * bar->GetPos().Width() / 100;
    bar->SetBkImage(FormatText(
        L"file='DownloadCenter\\progress.png' source='0,6,%d,9' dest='0,0,%d,3'", width, width));
  }
}

void CDownloadContainer::ShowPicture(const std::wstring& path) {
  ui::Control* item = Item(kRowPicture);
  // An empty path keeps the row's current picture, and the image is set again only when it
  // differs.
  if (item == nullptr || path.empty()) return;
  const std::wstring image = PictureImage(path);
  if (item->GetBkImage() != image) item->SetBkImage(image);
}

void CDownloadContainer::UpdatePauseButton(bool paused) {
  SetPauseImages(SubItem(kRowDownloadButtons, 0), paused);
}

void CDownloadContainer::UpdateInstallState(bool installing) {
  // Sub-item 0 of the completed buttons is the install marker. Sub-items 1 to 3 are reinstall,
  // open folder and delete, shown only while no installer runs.
  ui::Control* marker = SubItem(kRowCompletedButtons, 0);
  if (installing) {
    if (marker != nullptr) {
      marker->SetBkImage(L"file='DownloadCenter/download-install.png'");
      marker->SetVisible(true);
    }
  } else {
    Show(marker, false);
  }
  for (int i = 1; i <= 3; ++i) Show(SubItem(kRowCompletedButtons, i), !installing);
}

void CDownloadContainer::ShowInstallCutShort(bool cutShort, const std::wstring& completedTime) {
  ui::Control* text = SubItem(kRowCompletedTexts, 1);
  if (text == nullptr) return;
  const std::wstring want = cutShort ? kInstallCutShortText : completedTime;
  if (text->GetText() != want) text->SetText(want);
}

// Gives the row the same look as an accelerated row in SetupDownloadingRow: the busy image, with
// the button disabled so it cannot be clicked again.
void CDownloadContainer::MarkAccelerated() {
  if (ui::Control* vip = Item(kRowVipLoad)) {
    vip->SetBkImage(kVipLoading);
    vip->SetEnabled(false);
  }
}

void CDownloadContainer::HideMarker() { Show(Item(kRowMarker), false); }

// On hover, a running task shows its speed-up button, while queued, paused and finished tasks hide
// it; both cases hide the marker. Any other status, including -1 for a task that is gone, leaves
// the row as it is. The event is passed on in every case.
void CDownloadContainer::DoEvent(ui::Event& event) {
  if (event.type == ui::EventType::kMouseEnter && layout_ != nullptr) {
    const int status = layout_->TaskStatus(Key());
    if (status == games::kTaskRunning) {
      Show(Item(kRowVipLoad), true);
      HideMarker();
    } else if (status == games::kTaskQueued || status == games::kTaskPaused || status == games::kTaskFinished) {
      Show(Item(kRowVipLoad), false);
      HideMarker();
    }
  }
  ui::Container::DoEvent(event);
}

// Every row tile is 483 by 69 pixels.
CDownloadLayout::CDownloadLayout() { SetItemSize({483, 69}); }

CDownloadContainer* CDownloadLayout::RowAt(int index) const {
  return dynamic_cast<CDownloadContainer*>(GetItemAt(index));
}

void CDownloadLayout::AddDownloadingRow(int gameId, int productType, bool accelerated,
                                        const std::string& key) {
  AddRow(gameId, productType, key, RowKind::kDownloading, accelerated);
}

void CDownloadLayout::AddQueuedRow(int gameId, int productType, const std::string& key) {
  AddRow(gameId, productType, key, RowKind::kQueued, false);
}

void CDownloadLayout::AddCompletedRow(int gameId, int productType, const std::string& key) {
  AddRow(gameId, productType, key, RowKind::kCompleted, false);
}

// Product types outside 0 to 3 and products the registry does not know add no row. The registry
// stays locked only while the picture and name are copied out.
void CDownloadLayout::AddRow(int gameId, int productType, const std::string& key, RowKind kind,
                             bool accelerated) {
  if (frame_ == nullptr || GetManager() == nullptr) return;
  if (productType < 0 || productType > 3) return;
  DownloadRowBuilder builder;
  // Each row gets its own builder, so the skin's DownloadContainer node becomes a
  // CDownloadContainer; a root of any other type drops the row.
  std::unique_ptr<ui::Control> built = BuildRow(kDownloadRowSkin, &builder, *GetManager());
  auto* row = dynamic_cast<CDownloadContainer*>(built.get());
  if (row == nullptr) return;
  row->SetLayout(this);
  std::wstring picture;
  std::wstring name;
  {
    games::GameRegistry& registry = frame_->Management().Registry();
    auto lock = registry.Lock();
    games::ProductInfo* product = registry.FindKnown(gameId, productType);
    if (product == nullptr) return;
    picture = product->icon.filePath;
    name = product->gameName;
  }
  std::wstring completedTime;
  int packSizeMB = 0;
  std::uint64_t packBytes = 0;
  if (auto task = frame_->Management().FindTask(key)) {
    completedTime = task->completedTime;
    packSizeMB = task->packSizeMB;
    packBytes = task->packBytes;
  }
  if (kind == RowKind::kCompleted) {
    row->SetupCompletedRow(picture, name, packSizeMB, packBytes, completedTime);
  } else {
    row->SetupDownloadingRow(picture, name, accelerated, kind == RowKind::kQueued);
  }
  // Key, TaskStatus and TogglePauseRow all find the task through the key stored here.
  row->SetUserData(foundation::Utf8ToWide(key));
  Add(std::move(built));
}

void CDownloadLayout::TogglePauseRow(int index) {
  CDownloadContainer* row = RowAt(index);
  if (row == nullptr || frame_ == nullptr) return;
  // The management lock is held over both the lookup and the pause or resume. A task that has no
  // downloader yet is left as it is.
  auto lock = frame_->Management().Lock();
  auto task = frame_->Management().FindTask(row->Key());
  if (!task || task->downloader == nullptr) return;
  if (task->downloader->IsPaused()) {
    task->downloader->Resume();
    row->UpdatePauseButton(false);
  } else {
    task->downloader->Pause();
    row->UpdatePauseButton(true);
  }
}

void CDownloadLayout::MarkRowAccelerated(int index) {
  if (CDownloadContainer* row = RowAt(index)) row->MarkAccelerated();
}

int CDownloadLayout::TaskStatus(const std::string& key) const {
  // Also -1 when no frame has been set.
  if (frame_ == nullptr) return -1;
  auto task = frame_->Management().FindTask(key);
  return task ? task->taskStatus : -1;
}

// Only the row class is made here; any other class name returns null.
std::unique_ptr<ui::Control> DownloadRowBuilder::CreateControl(std::wstring_view class_name) {
  if (class_name == L"DownloadContainer") return std::make_unique<CDownloadContainer>();
  return nullptr;
}

}  // namespace client_ui
