// The builder callback of rows and tiles: the program's own container classes.
#pragma once

#include "platform/ui/dialog_builder.h"

namespace client_ui {

class CDialogBuilderCallbackEx : public ui::IDialogBuilderCallback {
 public:
  // "HotContainer", "MessageContainer" and "DownloadContainer"; null for any other class.
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view class_name) override;
};

}  // namespace client_ui
