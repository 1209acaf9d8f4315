/*
 * Maps three skin class names to newly made container objects, each owned by the returned pointer,
 * and returns null for any other name.
 */
#include "ui/dialog_builder_callback_ex.h"

#include "ui/account/message_frame.h"
#include "ui/hot_container.h"
#include "ui/tools/download_rows.h"

namespace client_ui {

std::unique_ptr<ui::Control> CDialogBuilderCallbackEx::CreateControl(std::wstring_view class_name) {
  if (class_name == L"HotContainer") return std::make_unique<CHotContainer>();
  if (class_name == L"MessageContainer") return std::make_unique<CMessageContainer>();
  if (class_name == L"DownloadContainer") return std::make_unique<CDownloadContainer>();
  return nullptr;
}

}  // namespace client_ui
