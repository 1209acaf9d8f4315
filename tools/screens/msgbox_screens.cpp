// The message box in each kind, as it appears on screen.
#include "tools/screens/screen_capture.h"
#include "foundation/common_msgbox.h"

// Each CaptureNextModal arms a one-shot hook just before the call that opens its box, so the hook
// catches that box and closes it after the picture.
int main(int argc, char** argv) {
  std::filesystem::path out;
  if (!screens::Start(argc, argv, &out)) return 2;
  screens::CaptureNextModal(out / "msgbox-error.png");
  client_ui::ShowErrorBox(L"当前客户端被迫下线|您的账号在其他位置登录", nullptr);
  screens::CaptureNextModal(out / "msgbox-info.png");
  client_ui::ShowInfoBox(L"游戏安装完成", nullptr);
  screens::CaptureNextModal(out / "msgbox-plain.png");
  {
    client_ui::CCommonMsgbox box;
    box.ShowMessage(nullptr, client_ui::kMessageBoxPlain, L"已是最新版本", L"确定", L"取消");
  }
  screens::CaptureNextModal(out / "msgbox-confirm.png");
  client_ui::ShowConfirmBox(L"确定要删除该下载任务吗？|已下载的文件将一并删除", nullptr);
  screens::CaptureNextModal(out / "msgbox-choice.png");
  client_ui::ShowChoiceBox(L"检测到新版本，是否立即更新？", L"立即更新", L"稍后", nullptr);
  // The exit status counts the pictures reported as failed.
  return screens::Failures();
}
