// Writes a PNG of the message box in each kind: render-msgbox [--skins <folder>] <output>.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/ui/attribute_text.h"
#include "platform/win/message_queue.h"
#include "foundation/common_msgbox.h"

namespace {

// Pairs the PNG file name with a function that opens one message box and returns its result; the
// function only comes back once the modal hook set in main has closed the box.
struct Sample {
  const char* file;
  int (*show)();
};

const Sample kSamples[] = {
    {"msgbox-error.png",
     [] { return client_ui::ShowErrorBox(L"当前客户端被迫下线|您的账号在其他位置登录", nullptr); }},
    {"msgbox-info.png", [] { return client_ui::ShowInfoBox(L"游戏安装完成", nullptr); }},
    {"msgbox-plain.png",
     [] {
       client_ui::CCommonMsgbox box;
       box.ShowMessage(nullptr, client_ui::kMessageBoxPlain, L"已是最新版本", L"确定", L"取消");
       return box.GetResult();
     }},
    {"msgbox-confirm.png",
     [] { return client_ui::ShowConfirmBox(L"确定要删除该下载任务吗？|已下载的文件将一并删除", nullptr); }},
    {"msgbox-choice.png",
     [] { return client_ui::ShowChoiceBox(L"检测到新版本，是否立即更新？", L"立即更新", L"稍后", nullptr); }},
    {"msgbox-confirm-ex.png",
     [] { return client_ui::ShowConfirmBoxEx(L"磁盘空间不足|请清理磁盘后重试", L"", L"", nullptr); }},
    {"msgbox-other-kind.png",
     [] {
       client_ui::CCommonMsgbox box;
       box.ShowMessage(nullptr, 9, L"未知类型的提示|以窗口默认的样子显示", L"知道了", L"");
       return box.GetResult();
     }},
};

}  // namespace

int main(int argc, char** argv) {
  // The default skins folder joins the compile-time PARVOLO_SKIN_DIR and "/skin" by literal
  // concatenation; "--skins <folder>" replaces it.
  std::filesystem::path skins = PARVOLO_SKIN_DIR "/skin";
  std::filesystem::path output;
  for (int i = 1; i < argc; ++i) {
    // A trailing "--skins" with no value falls through and becomes the output path; when several
    // plain arguments are given, the last one wins.
    if (std::strcmp(argv[i], "--skins") == 0 && i + 1 < argc) {
      skins = argv[++i];
    } else {
      output = argv[i];
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: render-msgbox [--skins <folder>] <output folder>\n");
    return 2;
  }
  std::filesystem::create_directories(output);
  ui::PaintManager::SetResourcePath(ui::FromUtf8(std::filesystem::absolute(skins).string()));
  int failures = 0;
  for (const Sample& sample : kSamples) {
    const std::filesystem::path path = output / sample.file;
    bool written = false;
    // The hook fires once the box is showing: it saves the window as a PNG and closes it with 1,
    // so show() returns without user input. The reference dynamic_cast throws std::bad_cast for
    // any other window type.
    ui::SetModalHook([&](ui::WindowBase& window) {
      auto& box = dynamic_cast<ui::WindowImplBase&>(window);
      written = box.RenderToPng(path);
      box.Close(1);
    });
    sample.show();
    // Cleared after each sample because the hook captures this iteration's path and flag by
    // reference.
    ui::SetModalHook(nullptr);
    std::printf("%s %s\n", written ? "wrote" : "FAILED", path.c_str());
    if (!written) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
