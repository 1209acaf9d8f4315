// The message centre: the customer-service messages of the signed-in user, new and read,
// three at a time, with deletion of one, the chosen or all, and "see more".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/container.h"
#include "platform/ui/window_impl_base.h"
#include "ui/account/window_request.h"
#include "webservices/service_message.h"

namespace client_ui {

using webservices::ServiceMessage;

struct MessageStore {
  std::vector<ServiceMessage> unread;
  std::vector<ServiceMessage> read;
  int unreadPages = 0;
  int readPages = 0;
  int markResult = 0;
  std::string userId;

  // Fetches the next page of three (flag 0 unread, 1 read), counting back the messages
  // deleted since; true when at least one came.
  bool LoadPage(int readFlag, int deleted);
  // The same in two steps, for a worker: the first position of the next page, and the
  // fetched page added (true when it held a message).
  int NextPageStart(int readFlag, int deleted) const;
  bool AddPage(int readFlag, const std::vector<ServiceMessage>& page);
};

// A row of the list: calls its hover listener (when set) as the mouse enters.
class CMessageContainer : public ui::Container {
 public:
  std::wstring_view GetClass() const override { return L"MessageContainer"; }
  void SetHoverListener(std::function<void(CMessageContainer*)> listener) {
    hoverListener = std::move(listener);
  }
  // Names the children with the row's index and fills them from the message.
  void FillRow(const ServiceMessage& message, int index);
  // The see-more row: child 10 named "seeMoreMsg", children 0 to 8 hidden.
  void MakeSeeMoreRow();
  void DoEvent(ui::Event& event) override;

 private:
  std::function<void(CMessageContainer*)> hoverListener;
};

class CMessageLayout : public ui::TileLayout {
 public:
  CMessageLayout();
  std::wstring_view GetClass() const override { return L"MessageLayout"; }
  // A row per message, then the see-more row.
  void SetMessages(const std::vector<ServiceMessage>& messages);
  // Scrolls the rows by that many pixels (positive: towards the end), kept in range.
  void ScrollBy(int pixels);
  int ScrollOffset() const { return scrollOffset; }

 protected:
  void LayoutChildren(const ui::Rect& inner) override;

 private:
  std::unique_ptr<CMessageContainer> BuildRow();
  int ContentHeight() const;

  int scrollOffset = 0;
};

inline constexpr ui::UINT WM_MOUSEWHEEL = 0x020A;

class CMessageFrame : public ui::WindowImplBase {
 public:
  void Notify(ui::Notification& notification) override;
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view class_name) override;

  MessageStore store;
  const std::vector<ServiceMessage>& ShownNew() const { return shownNew; }
  const std::vector<ServiceMessage>& ShownHistory() const { return shownHistory; }
  int View() const { return view; }
  // A request of the window runs on its worker; clicks that would start another wait.
  bool Busy() const { return pageRequest.Running() || deleteRequest.Running() || readRequest.Running(); }
  // The unread count taken as the close button closed the window; -1 otherwise.
  int UnreadAfterClose() const { return unreadAfterClose; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"MessageFrame"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"MessageWnd/MessageWnd2.xml"; }
  void InitWindow() override;
  // The mouse wheel scrolls the list.
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void LoadNewMessages();
  void LoadHistoryMessages();
  void LoadMessages(int flag);
  void OnPageReply();
  // Deletes the messages on a worker; the reply removes the rows of those it deleted.
  void StartDeletion(std::vector<ServiceMessage> messages, bool all);
  void OnDeleteReply();
  void ShowNewView();
  void ShowHistoryView();
  void DeleteOne(int index);
  void DeleteChosen();
  void DeleteAll();
  std::vector<ServiceMessage>& StoreList();
  std::vector<ServiceMessage>& ShownList();
  int& DeletedCount();
  bool RowChosen(int index) const;
  void ShowNoMessage(bool shown);

  CMessageLayout* messageList = nullptr;
  ui::Control* closeButton = nullptr;
  ui::Option* checkAll = nullptr;
  ui::Control* deteleMessage = nullptr;
  ui::Control* noMessage = nullptr;
  ui::Control* newMessage = nullptr;
  ui::Control* historyMessage = nullptr;
  std::vector<ServiceMessage> shownNew;
  std::vector<ServiceMessage> shownHistory;
  int view = 0;
  int deletedNew = 0;
  int deletedHistory = 0;

  WindowRequest<std::vector<ServiceMessage>> pageRequest;
  int pageFlag = 0;
  struct Deletion {
    std::vector<ServiceMessage> messages;
    std::vector<bool> deleted;  // per message
  };
  WindowRequest<Deletion> deleteRequest;
  std::vector<ServiceMessage> deleting;
  bool deletingAll = false;
  int deletingView = 0;
  // On close: the mark-read result and the unread count.
  WindowRequest<std::pair<int, int>> readRequest;
  int unreadAfterClose = -1;
};

}  // namespace client_ui
