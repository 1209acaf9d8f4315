// The rows of the download-centre window: the tile layout that holds them and one row per
// task, built from the row skin, with the task key as its user data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "games/download_task_info.h"
#include "platform/ui/container.h"
#include "platform/ui/dialog_builder.h"

namespace client_ui {

class CDownloadCenterFrame;
class CDownloadLayout;

inline constexpr wchar_t kDownloadRowSkin[] = L"DownloadCenter\\downloadList.xml";

// Item indexes of a row (the skin's order).
enum DownloadRowItem {
  kRowCheck = 0,
  kRowPicture = 1,
  kRowName = 2,
  kRowBarBack = 3,
  kRowBar = 4,
  kRowProgressTexts = 5,
  kRowDownloadButtons = 6,
  kRowCompletedTexts = 7,
  kRowCompletedButtons = 8,
  kRowMarker = 10,
  kRowVipLoad = 11,
};

class CDownloadContainer : public ui::Container {
 public:
  std::wstring_view GetClass() const override { return L"DownloadContainer"; }
  void SetLayout(CDownloadLayout* layout) { layout_ = layout; }
  std::string Key() const;

  // Picture, name and the items a downloading or queued row shows.
  void SetupDownloadingRow(const std::wstring& picture, const std::wstring& name,
                           bool accelerated, bool queued);
  void SetupCompletedRow(const std::wstring& picture, const std::wstring& name, int packSizeMB,
                         std::uint64_t packBytes, const std::wstring& completedTime);
  // Sizes, percent, speed, state text and bar of a task (its downloader read by the caller
  // under the management lock).
  void UpdateProgress(games::DownloadTaskInfo& task);
  void UpdatePauseButton(bool paused);
  // The product's cached picture, once there is one (it may come after the row).
  void ShowPicture(const std::wstring& path);
  // Installer running: the install marker in place of the three buttons.
  void UpdateInstallState(bool installing);
  // An install cut short: its mark in place of the completion time.
  void ShowInstallCutShort(bool cutShort, const std::wstring& completedTime);
  void MarkAccelerated();
  void HideMarker();

  void DoEvent(ui::Event& event) override;

 private:
  ui::Control* Item(int index) const;
  ui::Control* SubItem(int index, int sub) const;

  CDownloadLayout* layout_ = nullptr;
};

class CDownloadLayout : public ui::TileLayout {
 public:
  CDownloadLayout();
  std::wstring_view GetClass() const override { return L"DownloadLayout"; }
  void SetFrame(CDownloadCenterFrame* frame) { frame_ = frame; }
  CDownloadCenterFrame* Frame() const { return frame_; }

  void AddDownloadingRow(int gameId, int productType, bool accelerated, const std::string& key);
  void AddQueuedRow(int gameId, int productType, const std::string& key);
  void AddCompletedRow(int gameId, int productType, const std::string& key);
  CDownloadContainer* RowAt(int index) const;
  // Resumes a paused downloader, pauses a running one and shows the matching button.
  void TogglePauseRow(int index);
  void MarkRowAccelerated(int index);
  // The task's status by key; -1 when the task is gone.
  int TaskStatus(const std::string& key) const;

 private:
  enum class RowKind { kDownloading, kQueued, kCompleted };
  void AddRow(int gameId, int productType, const std::string& key, RowKind kind, bool accelerated);

  CDownloadCenterFrame* frame_ = nullptr;
};

// The row builder: "DownloadContainer" rows and "DownloadLayout" lists.
class DownloadRowBuilder : public ui::IDialogBuilderCallback {
 public:
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view class_name) override;
};

}  // namespace client_ui
