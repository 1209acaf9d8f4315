/*
 * Shows a user's service messages in two views, new (flag 0, the unread list) and history (flag 1,
 * the read list), fetched three at a time. MessageStore keeps the fetched lists and how many pages
 * each has. CMessageFrame asks for pages, deletions and the final mark-read on worker requests
 * whose results come back as window messages. It copies store lists into its shown lists and
 * rebuilds CMessageLayout's rows from them. Each row is a CMessageContainer built from a skin
 * file, and the list always ends with one "see more" row. Replies use the flag or view recorded
 * when the request started, so switching views meanwhile does not misfile them.
 */
#include "ui/account/message_frame.h"

#include <glog/logging.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/main_window_messages.h"
#include "platform/ui/dialog_builder.h"
#include "ui/account/account_window.h"
#include "webservices/user_centre_requests.h"

namespace client_ui {

namespace {

// Messages asked per request; also the unit of the page-start arithmetic.
constexpr int kPageSize = 3;
// Index of the row skin's child that becomes the "see more" link.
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

// Fetches and adds a page on the calling thread; the frame itself uses the worker path in
// LoadMessages.
bool MessageStore::LoadPage(int readFlag, int deleted) {
  const int start = NextPageStart(readFlag, deleted);
  std::vector<ServiceMessage> page;
  webservices::GetServiceMessages(userId, start, start + kPageSize, readFlag, page);
  return AddPage(readFlag, page);
}

// Example: 2 unread pages held and 1 message deleted gives start 2*3-1 = 5. Each deletion counted
// lowers the start by one.
int MessageStore::NextPageStart(int readFlag, int deleted) const {
  return (readFlag == 0 ? unreadPages : readPages) * kPageSize - deleted;
}

bool MessageStore::AddPage(int readFlag, const std::vector<ServiceMessage>& page) {
  // An empty page leaves the page count as it is, so the next request asks for the same start
  // again.
  if (page.empty()) return false;
  std::vector<ServiceMessage>& list = readFlag == 0 ? unread : read;
  list.insert(list.end(), page.begin(), page.end());
  ++(readFlag == 0 ? unreadPages : readPages);
  return true;
}

// Each child gets its skin name plus the row index, e.g. "deleteMessage2", which Notify matches by
// prefix. The row skin's children 0 to 9 must be in kNames' order.
void CMessageContainer::FillRow(const ServiceMessage& message, int index) {
  const std::wstring n = std::to_wstring(index);
  static const wchar_t* const kNames[] = {
      L"chooseMessage", L"messageLogo", L"messageType", L"messageDate", L"deleteMessage",
      L"messageText",   L"ReplyMessage", L"setting",    L"dividingLine", L"seeMessage"};
  for (int i = 0; i < 10; ++i) {
    if (ui::Control* child = GetItemAt(i)) child->SetName(kNames[i] + n);
  }
  // Only messages whose pform is "KF" get the kf icon and the visible "see message" link.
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

// A second row skin is reused: children 0 to 9 are hidden and child 10 becomes "seeMoreMsg", which
// Notify answers by loading another page.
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
  // The listener hears the hover before the base container handles the event.
  if (event.type == ui::EventType::kMouseEnter && hoverListener) hoverListener(this);
  Container::DoEvent(event);
}

// Every row tile is 746 by 114 pixels; the wheel scroll and ContentHeight use this height.
CMessageLayout::CMessageLayout() { SetItemSize({746, 114}); }

// Only visible rows count: 4 visible rows give 4*114 = 456 pixels.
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
  // Example: 456 pixels of rows in a 300-pixel list gives most = 156, so the offset stays within
  // 0..156. Shifting the rect up by the offset moves the rows up.
  scrollOffset = std::clamp(scrollOffset, 0, most);
  TileLayout::LayoutChildren({inner.left, inner.top - scrollOffset, inner.right,
                              inner.bottom - scrollOffset});
}

// The built root is owned by `root` until the cast succeeds. A build that fails or yields another
// class returns null and frees it.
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

// Rows are appended, not replaced, and row i shows messages[i], so the list's indices match the
// shown list's. A row that fails to build stops the loop, and then no "see more" row is added.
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

// Controls the skin lacks stay null, and every later use checks them. The first page of new
// messages is asked for at once.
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
  // While Busy() is true the call asks nothing; the click is dropped, not queued.
  if (Busy()) return;
  // Remembered so the reply knows which list the page belongs to.
  pageFlag = flag;
  const int start = store.NextPageStart(flag, flag == 0 ? deletedNew : deletedHistory);
  // The page comes on a worker; WM_MESSAGE_PAGE_REPLY hands it over.
  pageRequest.Start(GetHWND(), foundation::WM_MESSAGE_PAGE_REPLY, [userId = store.userId, start, flag] {
    std::vector<ServiceMessage> page;
    webservices::GetServiceMessages(userId, start, start + kPageSize, flag, page);
    return page;
  });
}

void CMessageFrame::OnPageReply() {
  const int flag = pageFlag;
  // A request that produced no result counts as an empty page.
  const std::vector<ServiceMessage> page = pageRequest.Take().value_or(std::vector<ServiceMessage>{});
  const int hadPages = flag == 0 ? store.unreadPages : store.readPages;
  const bool more = store.AddPage(flag, page);
  std::vector<ServiceMessage>& shown = flag == 0 ? shownNew : shownHistory;
  // The shown list is replaced by a full copy of the store's list for that flag.
  shown = flag == 0 ? store.unread : store.read;
  // The history view was asked for while the first page of new messages came.
  if (flag != view) {
    // The view changed while the page was on its way. If the history view is open with nothing
    // loaded, its first page is asked now.
    if (view == 1 && shownHistory.empty() && store.readPages == 0) LoadHistoryMessages();
    return;
  }
  if (messageList == nullptr) return;
  // Pages existed before, so this was a "see more" request. An empty reply removes the trailing
  // "see more" row, which sits at index shown.size(); e.g. with 6 rows shown, RemoveAt(6).
  if (hadPages != 0) {
    if (!more) {
      messageList->RemoveAt(static_cast<int>(shown.size()));
      return;
    }
    messageList->RemoveAll();
    messageList->SetMessages(shown);
    return;
  }
  // The very first page came back empty.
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
  // The view is switched without a request; the new list only changes through page replies.
  view = 0;
}

void CMessageFrame::ShowHistoryView() {
  ShowNoMessage(false);
  if (messageList != nullptr) messageList->RemoveAll();
  // view is set before the request so the page reply's flag matches it and gets drawn.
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
  // Child 0 of a row is its "chooseMessage" option.
  auto* option = row != nullptr ? dynamic_cast<ui::Option*>(row->GetItemAt(0)) : nullptr;
  return option != nullptr && option->IsSelected();
}

void CMessageFrame::DeleteOne(int index) {
  std::vector<ServiceMessage>& shown = ShownList();
  // An index of -1 from Notify, or one past the shown list, is ignored.
  if (Busy() || index < 0 || index >= static_cast<int>(shown.size())) return;
  StartDeletion({shown[index]}, false);
}

void CMessageFrame::DeleteChosen() {
  if (Busy()) return;
  std::vector<ServiceMessage> chosen;
  const std::vector<ServiceMessage>& shown = ShownList();
  for (int i = 0; i < static_cast<int>(shown.size()); ++i)
    if (RowChosen(i)) chosen.push_back(shown[i]);
  if (!chosen.empty()) StartDeletion(std::move(chosen), false);
}

void CMessageFrame::DeleteAll() {
  if (Busy() || ShownList().empty()) return;
  StartDeletion(ShownList(), true);
}

void CMessageFrame::StartDeletion(std::vector<ServiceMessage> messages, bool all) {
  // The copies kept here let OnDeleteReply match results to messages and update the view the
  // deletion was started in.
  deleting = messages;
  deletingAll = all;
  deletingView = view;
  // The deletions run on a worker; WM_MESSAGE_DELETE_REPLY tells which the service took.
  deleteRequest.Start(GetHWND(), foundation::WM_MESSAGE_DELETE_REPLY,
                      [userId = store.userId, messages = std::move(messages)] {
                        Deletion done;
                        for (const ServiceMessage& message : messages)
                          done.deleted.push_back(webservices::DeleteServiceMessage(userId, message) == 1);
                        done.messages = messages;
                        return done;
                      });
}

namespace {

// A match needs the same bmId and content. The first match is returned, or -1 when there is none.
int IndexOf(const std::vector<ServiceMessage>& list, const ServiceMessage& message) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].bmId == message.bmId && list[i].content == message.content) return static_cast<int>(i);
  return -1;
}

}  // namespace

void CMessageFrame::OnDeleteReply() {
  // A missing result is handled as if the service took none of the deletions.
  const std::optional<Deletion> done = deleteRequest.Take();
  std::vector<ServiceMessage>& shown = deletingView == 0 ? shownNew : shownHistory;
  std::vector<ServiceMessage>& stored = deletingView == 0 ? store.unread : store.read;
  int& deletedCount = deletingView == 0 ? deletedNew : deletedHistory;
  const bool listShown = messageList != nullptr && view == deletingView;
  bool any = false;
  for (size_t k = 0; k < deleting.size(); ++k) {
    const ServiceMessage& message = deleting[k];
    // The store's entry goes whether or not the service took the deletion.
    if (const int s = IndexOf(stored, message); s >= 0) stored.erase(stored.begin() + s);
    if (!done || k >= done->deleted.size() || !done->deleted[k]) {
      LOG(WARNING) << "Message " << message.bmId << " not deleted by the service";
      continue;
    }
    any = true;
    const int i = IndexOf(shown, message);
    if (i < 0) continue;
    if (listShown && !deletingAll) messageList->RemoveAt(i);
    shown.erase(shown.begin() + i);
    // Only single and chosen deletions move the next page's start; deleting all does not.
    if (!deletingAll) ++deletedCount;
  }
  // When the other view is on screen, only the lists change, and its rows are rebuilt from them
  // when it is shown again.
  if (!listShown) return;
  // All rows go even when none was deleted; the notice and the unticked "check all" come only when
  // at least one was.
  if (deletingAll) {
    messageList->RemoveAll();
    if (any) {
      ShowNoMessage(true);
      if (checkAll != nullptr) checkAll->Selected(false);
    }
  } else if (deleting.size() == 1) {
    // The notice depends on how many rows the list still holds.
    ShowNoMessage(messageList->GetCount() == 0);
  } else {
    ShowNoMessage(shown.empty());
  }
}

ui::LRESULT CMessageFrame::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM,
                                               bool& handled) {
  handled = false;
  if (message == foundation::WM_MESSAGE_PAGE_REPLY || message == foundation::WM_MESSAGE_DELETE_REPLY) {
    if (message == foundation::WM_MESSAGE_PAGE_REPLY) OnPageReply();
    else OnDeleteReply();
    // The rows changed after the window was laid out and painted.
    GetPaintManager().NeedUpdate();
    GetPaintManager().Invalidate();
    handled = true;
    return 0;
  }
  if (message == foundation::WM_MESSAGE_READ_REPLY) {
    const auto done = readRequest.Take();
    // Without a result, markResult is 0 and the unread count is -1.
    store.markResult = done ? done->first : 0;
    unreadAfterClose = done ? done->second : -1;
    Close(1);
    handled = true;
    return 0;
  }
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
  // Only clicks with a sender are handled.
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  ui::Control* sender = notification.sender;
  const std::wstring& name = sender->GetName();
  if (sender == closeButton) {
    // Hidden at once; the messages shown are marked read on a worker, and the count of
    // unread ones taken, before the window closes.
    ShowWindow(false);
    // Only the new messages shown at this moment are marked read. The window closes when
    // WM_MESSAGE_READ_REPLY arrives.
    readRequest.Start(GetHWND(), foundation::WM_MESSAGE_READ_REPLY, [userId = store.userId, shown = shownNew] {
      const int marked = webservices::MarkServiceMessagesRead(userId, shown);
      return std::pair<int, int>(marked, webservices::CountServiceMessages(userId));
    });
  } else if (StartsWith(name, L"deleteMessage")) {
    // A delete button's parent is its row, whose index in the list is the message's index in the
    // shown list.
    const int index = messageList != nullptr ? messageList->GetItemIndex(sender->GetParent()) : -1;
    DeleteOne(index);
  } else if (sender == checkAll) {
    const bool before = checkAll->IsSelected();
    if (messageList == nullptr) return;
    for (int i = 0; i < messageList->GetCount(); ++i) {
      auto* row = dynamic_cast<ui::Container*>(messageList->GetItemAt(i));
      auto* option = row != nullptr ? dynamic_cast<ui::Option*>(row->GetItemAt(0)) : nullptr;
      // Each row's option is set to the opposite of the "check all" state read at the start of the
      // handler.
      if (option != nullptr) option->Selected(!before);
    }
  } else if (sender == deteleMessage) {
    // With "check all" ticked, the whole shown list is deleted; otherwise only the ticked rows.
    if (checkAll != nullptr && checkAll->IsSelected()) DeleteAll();
    else DeleteChosen();
  } else if (StartsWith(name, L"seeMoreMsg")) {
    if (view == 0) LoadNewMessages();
    else LoadHistoryMessages();
  } else if (StartsWith(name, L"seeMessage")) {
    OpenInDefaultBrowser(SiteAddress("CustomerServiceSiteUrl", "Customer/HomeIndex.aspx"));
  } else if (StartsWith(name, L"chooseMessage")) {
    // Changing any single row's tick clears "check all".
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
