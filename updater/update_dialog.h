// The update dialog: the new version, a progress bar and its percentage while the installer
// downloads. The worker and the installer thread reach it only by messages.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/progress.h"
#include "platform/ui/window_impl_base.h"
#include "updater/update_task_state.h"

namespace updater {

inline constexpr wchar_t kUpdateCaption[] = L"帕沃洛游戏盒子";
inline constexpr wchar_t kUpdateProgramTitle[] = L"帕沃洛游戏盒子更新程序";
inline constexpr wchar_t kSkipUpdateQuestion[] = L"跳过更新可能导致游戏无法运行，要跳过吗？";

// "%02d%%" of a percentage.
std::wstring PercentText(int percent);

class CParvoloUpdateDlg : public ui::WindowImplBase {
 public:
  using WorkerStarter = std::function<void(std::shared_ptr<UpdateTaskState>)>;
  using MainProgramStarter = std::function<bool()>;

  // The defaults start the real worker and the real main program.
  explicit CParvoloUpdateDlg(std::shared_ptr<UpdateTaskState> state, WorkerStarter start_worker = {},
                             MainProgramStarter start_main = {});
  ~CParvoloUpdateDlg() override;

  // Creates and shows the dialog and starts the worker; false when the skin cannot be built.
  bool Create();
  // Serves messages until the dialog has ended; returns the quit code.
  int RunMessageLoop();

  const std::shared_ptr<UpdateTaskState>& state() const { return state_; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"ParvoloUpdateDlg"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"ParvoloUpdate.xml"; }
  void OnFinalMessage(win::HWND) override {}
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
  bool ResponseDefaultKeyEvent(ui::WPARAM key) override;

 private:
  void OnTimer();
  void OnClose();
  void OnShowVersion(const wchar_t* version);
  void OnStartProgressTimer();
  void OnStartMainAndQuit();
  void OnQuit();
  void StopDownloadTimer();

  std::shared_ptr<UpdateTaskState> state_;
  WorkerStarter start_worker_;
  MainProgramStarter start_main_;
  ui::Progress* progress_ = nullptr;      // 1000
  ui::Label* version_label_ = nullptr;    // 1001
  ui::Label* percent_label_ = nullptr;    // 1002
  ui::Label* title_label_ = nullptr;      // 1003
  ui::Label* caption_label_ = nullptr;
  bool resume_pending_ = false;  // Resume once the stopped transfer has wound down
  bool ended_ = false;
};

}  // namespace updater
