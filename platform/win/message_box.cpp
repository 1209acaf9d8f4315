/*
 * Each message box goes to the presenter set through SetMessageBoxPresenter; without one, its
 * caption and text are printed as UTF-8 to standard error and it answers as its first button.
 * MessageBoxW copies the presenter under its mutex and calls the copy after unlocking, so a
 * presenter may itself replace the presenter or open another box.
 */
#include "platform/win/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/win/code_page.h"

namespace win {
namespace {

std::mutex& PresenterLock() {
  static std::mutex lock;
  return lock;
}

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

// Only the low four bits choose the button set: 0x14 (MB_YESNO with MB_ICONERROR) masks to
// MB_YESNO and gives IDYES, and every other set gives IDOK.
int FirstButton(UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

}  // namespace

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  const std::wstring body = text == nullptr ? L"" : text;
  const std::wstring title = caption == nullptr ? L"错误" : caption;
  MessageBoxPresenter presenter;
  {
    std::lock_guard guard(PresenterLock());
    presenter = Presenter();
  }
  if (presenter) return presenter(owner, body, title, type);
  std::fprintf(stderr, "message box [%s]: %s\n", EncodeCodePage(kCodePageUtf8, title).c_str(), EncodeCodePage(kCodePageUtf8, body).c_str());
  return FirstButton(type);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard guard(PresenterLock());
  std::swap(Presenter(), presenter);
  return presenter;
}

}  // namespace win
