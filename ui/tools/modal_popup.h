// Shared steps of the tools' modal windows: the popup style they are created with, the
// row builder of their list skins, and small text helpers.
#pragma once

#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/container.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/window_base.h"

namespace client_ui {

inline constexpr ui::DWORD kPopupStyle =
    ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN;
inline constexpr ui::DWORD kPopupExStyle = ui::WS_EX_TOOLWINDOW;

// Creates `window` as a popup owned by `owner`, centres it and runs it modally. Returns
// false when the window could not be created (its skin is missing).
bool RunModalPopup(ui::WindowBase& window, win::HWND owner);

// Builds one row from a row skin with the window's manager; null when the skin is missing.
std::unique_ptr<ui::Control> BuildRow(std::wstring_view skin, ui::IDialogBuilderCallback* callback,
                                      ui::PaintManager& manager);

// Item `index` of a container control, or null.
ui::Control* ItemOf(ui::Control* container, int index);

// printf-style formatting of numbers into wide text.
template <class... Args>
std::wstring FormatText(const wchar_t* format, Args... args) {
  wchar_t buffer[256];
  const int written = std::swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), format, args...);
  return written < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(written));
}

}  // namespace client_ui
