// The folder dialog of the settings window: the shell's folder dialog (on screen where a
// display exists, cancelled at once headless); tests may put a chooser of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win/window_types.h"

namespace client_ui {

// The chosen folder as a Windows path (a drive root ends with "\", other folders do not),
// or nothing when the user cancelled.
using FolderChooser =
    std::function<std::optional<std::wstring>(win::HWND owner, const std::wstring& title)>;

// Replaces the process's chooser; an empty one puts the default back. Returns the previous.
FolderChooser SetFolderChooser(FolderChooser chooser);

std::optional<std::wstring> ChooseFolder(win::HWND owner, const std::wstring& title);

}  // namespace client_ui
