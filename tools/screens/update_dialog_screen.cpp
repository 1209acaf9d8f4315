// The update program's dialog while it downloads, and its close question.
#include "foundation/common_msgbox.h"
#include "platform/ui/label.h"
#include "platform/ui/progress.h"
#include "platform/win/message_queue.h"
#include "tools/screens/screen_capture.h"
#include "updater/update_dialog.h"
#include "updater/update_messages.h"

int main(int argc, char** argv) {
  std::filesystem::path out;
  if (!screens::Start(argc, argv, &out)) return 2;
  auto state = std::make_shared<updater::UpdateTaskState>();
  updater::CParvoloUpdateDlg dialog(state, [](std::shared_ptr<updater::UpdateTaskState>) {}, [] { return true; });
  if (!dialog.Create()) return 2;
  win::SendMessageW(dialog.GetHWND(), updater::WM_UPDATE_VERSION, reinterpret_cast<win::WPARAM>(L"1.0.2.0"), 0);
  auto& pm = dialog.GetPaintManager();
  if (auto* progress = pm.FindControlAs<ui::Progress>(L"progress")) progress->SetValue(45);
  if (auto* percent = pm.FindControlAs<ui::Label>(L"percentLabel")) percent->SetText(updater::PercentText(45));
  screens::CaptureWindow(dialog.GetHWND(), out / "update-progress.png");
  // The close button's question; the picture taken, it is closed without an answer.
  screens::CaptureNextModal(out / "update-close-question.png");
  win::SendMessageW(dialog.GetHWND(), win::WM_CLOSE, 0, 0);
  return screens::Failures();
}
