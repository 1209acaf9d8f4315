#include "ui/account/message_frame.h"

#include <glog/logging.h>

#include <algorithm>

#include "platform/ui/dialog_builder.h"
#include "ui/account/account_window.h"
#include "webservices/user_centre_requests.h"

namespace client_ui {

namespace {

constexpr int kPageSize = 3;
constexpr int kSeeMoreChild = 10;

bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Builds the row skin's custom root.
class RowBuilderCallback : public ui::IDialogBuilderCallback {
 public:
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view class_name) override {
    if (class_name == L"MessageContainer") return std::make_unique<CMessageContainer>();
    return nullptr;
  }
};

}  // namespace

bool MessageStore::LoadPage(int readFlag, int deleted) {
  int& pages = readFlag == 0 ? unreadPages : readPages;
  const int start = pages * kPageSize - deleted;
  std::vector<ServiceMessage> page;
  webservices::GetServiceMessages(userId, start, start + kPageSize, readFlag, page);
  if (page.empty()) return false;
  std::vector<ServiceMessage>& list = readFlag == 0 ? unread : read;
  list.insert(list.end(), page.begin(), page.end());
  ++pages;
  return true;
}

void CMessageContainer::FillRow(const ServiceMessage& message, int index) {
  const std::wstring n = std::to_wstring(index);
  static const wchar_t* const kNames[] = {
      L"chooseMessage", L"messageLogo", L"messageType", L"messageDate", L"deleteMessage",
      L"messageText",   L"ReplyMessage", L"setting",    L"dividingLine", L"seeMessage"};
  for (int i = 0; i < 10; ++i) {
    if (ui::Control* child = GetItemAt(i)) child->SetName(kNames[i] + n);
  }
  const bool fromService = message.pform == L"KF";
  if (ui::Control* logo = GetItemAt(1)) {
    logo->SetBkImage(fromService ? L"file='MessageWnd/kf_ico.png'" : L"file='MessageWnd/xt_ico.png'");
  }
  if (ui::Control* type = GetItemAt(2)) type->SetText(message.title);
  if (ui::Control* date = GetItemAt(3)) date->SetText(message.dateTime);
  if (ui::Control* text = GetItemAt(5)) text->SetText(message.content);
  if (ui::Control* reply = GetItemAt(6)) {
    reply->SetVisible(!message.question.empty());
    if (!message.question.empty()) reply->SetText(L" 回复我的问题：" + message.question);
  }
  if (ui::Control* see = GetItemAt(9)) see->SetVisible(fromService);
}

void CMessageContainer::MakeSeeMoreRow() {
  for (int i = 0; i <= 8; ++i) {
    if (ui::Control* child = GetItemAt(i)) child->SetVisible(false);
  }
  if (ui::Control* child = GetItemAt(9)) child->SetVisible(false);
  if (ui::Control* more = GetItemAt(kSeeMoreChild)) {
    more->SetName(L"seeMoreMsg");
    more->SetVisible(true);
  }
}

void CMessageContainer::DoEvent(ui::Event& event) {
  if (event.type == ui::EventType::kMouseEnter && hoverListener) hoverListener(this);
  Container::DoEvent(event);
}

CMessageLayout::CMessageLayout() { SetItemSize({746, 114}); }

int CMessageLayout::ContentHeight() const {
  int rows = 0;
  for (int i = 0; i < GetCount(); ++i) rows += GetItemAt(i)->IsVisible() ? 1 : 0;
  return rows * GetItemSize().cy;
}

void CMessageLayout::ScrollBy(int pixels) {
  scrollOffset += pixels;
  NeedUpdate();
}

void CMessageLayout::LayoutChildren(const ui::Rect& inner) {
  // The rows scroll inside the list; what lies outside is clipped and takes no clicks.
  const int most = std::max(0, ContentHeight() - inner.Height());
  scrollOffset = std::clamp(scrollOffset, 0, most);
  TileLayout::LayoutChildren({inner.left, inner.top - scrollOffset, inner.right,
                              inner.bottom - scrollOffset});
}

std::unique_ptr<CMessageContainer> CMessageLayout::BuildRow() {
  RowBuilderCallback callback;
  ui::DialogBuilder builder;
  std::unique_ptr<ui::Control> root =
      builder.Create(L"MessageWnd/messageList2.xml", &callback, GetManager());
  auto* row = dynamic_cast<CMessageContainer*>(root.get());
  if (row == nullptr) return nullptr;
  root.release();
  return std::unique_ptr<CMessageContainer>(row);
}

void CMessageLayout::SetMessages(const std::vector<ServiceMessage>& messages) {
  for (size_t i = 0; i < messages.size(); ++i) {
    std::unique_ptr<CMessageContainer> row = BuildRow();
    if (!row) return;
    row->FillRow(messages[i], static_cast<int>(i));
    Add(std::move(row));
  }
  std::unique_ptr<CMessageContainer> more = BuildRow();
  if (!more) return;
  more->MakeSeeMoreRow();
  Add(std::move(more));
}

std::unique_ptr<ui::Control> CMessageFrame::CreateControl(std::wstring_view class_name) {
  if (class_name == L"MessageLayout") return std::make_unique<CMessageLayout>();
  return nullptr;
}

void CMessageFrame::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  messageList = pm.FindControlAs<CMessageLayout>(L"messageList");
  closeButton = pm.FindControl(L"closeButton");
  checkAll = pm.FindControlAs<ui::Option>(L"checkAll");
  deteleMessage = pm.FindControl(L"deteleMessage");
  noMessage = pm.FindControl(L"noMessage");
  newMessage = pm.FindControl(L"newMessage");
  historyMessage = pm.FindControl(L"historyMessage");
  LoadNewMessages();
}

std::vector<ServiceMessage>& CMessageFrame::StoreList() {
  return view == 0 ? store.unread : store.read;
}
std::vector<ServiceMessage>& CMessageFrame::ShownList() {
  return view == 0 ? shownNew : shownHistory;
}
int& CMessageFrame::DeletedCount() { return view == 0 ? deletedNew : deletedHistory; }

void CMessageFrame::ShowNoMessage(bool shown) {
  if (noMessage != nullptr) noMessage->SetVisible(shown);
}

void CMessageFrame::LoadMessages(int flag) {
  const int hadPages = flag == 0 ? store.unreadPages : store.readPages;
  const bool more = store.LoadPage(flag, flag == 0 ? deletedNew : deletedHistory);
  std::vector<ServiceMessage>& shown = flag == 0 ? shownNew : shownHistory;
  shown = flag == 0 ? store.unread : store.read;
  if (messageList == nullptr) return;
  if (hadPages != 0) {
    if (!more) {
      messageList->RemoveAt(static_cast<int>(shown.size()));
      return;
    }
    messageList->RemoveAll();
    messageList->SetMessages(shown);
    return;
  }
  if (!more) {
    ShowNoMessage(true);
    return;
  }
  messageList->SetMessages(shown);
}

void CMessageFrame::LoadNewMessages() { LoadMessages(0); }
void CMessageFrame::LoadHistoryMessages() { LoadMessages(1); }

void CMessageFrame::ShowNewView() {
  ShowNoMessage(false);
  if (messageList != nullptr) messageList->RemoveAll();
  if (!shownNew.empty()) {
    if (messageList != nullptr) messageList->SetMessages(shownNew);
  } else {
    ShowNoMessage(true);
  }
  view = 0;
}

void CMessageFrame::ShowHistoryView() {
  ShowNoMessage(false);
  if (messageList != nullptr) messageList->RemoveAll();
  view = 1;
  if (!shownHistory.empty()) {
    if (messageList != nullptr) messageList->SetMessages(shownHistory);
  } else {
    LoadHistoryMessages();
  }
}

bool CMessageFrame::RowChosen(int index) const {
  if (messageList == nullptr) return false;
  auto* row = dynamic_cast<ui::Container*>(messageList->GetItemAt(index));
  auto* option = row != nullptr ? dynamic_cast<ui::Option*>(row->GetItemAt(0)) : nullptr;
  return option != nullptr && option->IsSelected();
}

void CMessageFrame::DeleteOne(int index) {
  std::vector<ServiceMessage>& shown = ShownList();
  std::vector<ServiceMessage>& stored = StoreList();
  if (index < 0 || index >= static_cast<int>(shown.size())) return;
  if (index < static_cast<int>(stored.size())) stored.erase(stored.begin() + index);
  if (webservices::DeleteServiceMessage(store.userId, shown[index]) != 1) {
    LOG(WARNING) << "Message " << shown[index].bmId << " not deleted by the service";
    return;
  }
  if (messageList != nullptr) messageList->RemoveAt(index);
  shown.erase(shown.begin() + index);
  ShowNoMessage(messageList != nullptr && messageList->GetCount() == 0);
  ++DeletedCount();
}

void CMessageFrame::DeleteChosen() {
  std::vector<ServiceMessage>& shown = ShownList();
  std::vector<ServiceMessage>& stored = StoreList();
  for (int i = 0; i < static_cast<int>(shown.size());) {
    if (!RowChosen(i)) {
      ++i;
      continue;
    }
    if (i < static_cast<int>(stored.size())) stored.erase(stored.begin() + i);
    if (webservices::DeleteServiceMessage(store.userId, shown[i]) == 1) {
      if (messageList != nullptr) messageList->RemoveAt(i);
      shown.erase(shown.begin() + i);
      ShowNoMessage(shown.empty());
      ++DeletedCount();
    } else {
      ++i;
    }
  }
}

void CMessageFrame::DeleteAll() {
  std::vector<ServiceMessage>& shown = ShownList();
  std::vector<ServiceMessage>& stored = StoreList();
  if (shown.empty()) return;
  for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i) {
    if (i < static_cast<int>(stored.size())) stored.erase(stored.begin() + i);
    if (webservices::DeleteServiceMessage(store.userId, shown[i]) == 1) {
      if (messageList != nullptr) messageList->RemoveAt(i);
      shown.erase(shown.begin() + i);
      ShowNoMessage(true);
      if (checkAll != nullptr) checkAll->Selected(false);
    }
    if (messageList != nullptr) messageList->RemoveAt(0);
  }
}

ui::LRESULT CMessageFrame::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM,
                                               bool& handled) {
  handled = false;
  if (message == WM_MOUSEWHEEL && messageList != nullptr) {
    // One notch (120) scrolls one row; wheel up shows earlier rows.
    const auto delta = static_cast<short>((wparam >> 16) & 0xFFFF);
    messageList->ScrollBy(-delta * messageList->GetItemSize().cy / 120);
    GetPaintManager().Invalidate();
    handled = true;
  }
  return 0;
}

void CMessageFrame::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  ui::Control* sender = notification.sender;
  const std::wstring& name = sender->GetName();
  if (sender == closeButton) {
    ShowWindow(false);
    store.markResult = webservices::MarkServiceMessagesRead(store.userId, shownNew);
    Close(1);
  } else if (StartsWith(name, L"deleteMessage")) {
    const int index = messageList != nullptr ? messageList->GetItemIndex(sender->GetParent()) : -1;
    DeleteOne(index);
  } else if (sender == checkAll) {
    const bool before = checkAll->IsSelected();
    if (messageList == nullptr) return;
    for (int i = 0; i < messageList->GetCount(); ++i) {
      auto* row = dynamic_cast<ui::Container*>(messageList->GetItemAt(i));
      auto* option = row != nullptr ? dynamic_cast<ui::Option*>(row->GetItemAt(0)) : nullptr;
      if (option != nullptr) option->Selected(!before);
    }
  } else if (sender == deteleMessage) {
    if (checkAll != nullptr && checkAll->IsSelected()) DeleteAll();
    else DeleteChosen();
  } else if (StartsWith(name, L"seeMoreMsg")) {
    if (view == 0) LoadNewMessages();
    else LoadHistoryMessages();
  } else if (StartsWith(name, L"seeMessage")) {
    OpenInDefaultBrowser(SiteAddress("CustomerServiceSiteUrl", "Customer/HomeIndex.aspx"));
  } else if (StartsWith(name, L"chooseMessage")) {
    if (checkAll != nullptr) checkAll->Selected(false);
  } else if (sender == newMessage) {
    ShowNewView();
    if (checkAll != nullptr) checkAll->Selected(false);
  } else if (sender == historyMessage) {
    ShowHistoryView();
    if (checkAll != nullptr) checkAll->Selected(false);
  }
}

}  // namespace client_ui
