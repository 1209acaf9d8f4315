/*
 * Drives the controls through a PaintManager built from one XML dialog, feeding synthetic mouse,
 * key and character events and checking control state plus the notifications a Recorder captures.
 * SetUp rebuilds the tree for every test: DialogBuilder parses it, the manager takes ownership,
 * the client size is set and the recorder is registered. Click pairs button-down and button-up at
 * one point, Type sends one OnChar per character, and Actions filters out focus notifications so
 * most tests compare only clicks, selections and text changes.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/edit.h"
#include "platform/ui/list.h"
#include "platform/ui/progress.h"

namespace ui {
namespace {

// Records notifications as "type:sender".
class Recorder : public INotify {
 public:
  void Notify(Notification& n) override {
    log.push_back(ToUtf8(n.type) + ":" + (n.sender != nullptr ? ToUtf8(n.sender->GetName()) : ""));
    // A full copy of the last notification is kept so tests can read wParam and lParam after
    // dispatch; a null sender logs an empty name.
    last = n;
  }
  std::vector<std::string> log;
  Notification last;
};

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    DialogBuilder builder;
    // float="true" with pos places each control at absolute client coordinates, which the hit
    // points in the tests rely on; o1 and o2 share group "region" with o1 preselected, while
    // "check" has no group and so toggles like a checkbox.
    auto root = builder.Create(LR"(<Window size="400,300"><Container>
        <Button name="btn" float="true" pos="10,10,90,40" text="确定"/>
        <Button name="off" float="true" pos="100,10,180,40" enabled="false"/>
        <Option name="o1" float="true" pos="10,50,60,70" group="region" selected="true"/>
        <Option name="o2" float="true" pos="70,50,120,70" group="region"/>
        <Option name="check" float="true" pos="130,50,180,70"/>
        <Edit name="edit" float="true" pos="10,80,200,110" maxchar="5"/>
        <Edit name="digits" float="true" pos="10,120,200,150" numberonly="true"/>
        <Edit name="pw" float="true" pos="210,120,390,150" password="true"/>
        <List name="list" float="true" pos="210,10,390,110" itemheight="25">
          <ListLabelElement name="i0" text="运行游戏"/>
          <ListLabelElement name="i1" text="游戏设置"/>
          <ListLabelElement name="i2" text="卸载游戏"/>
        </List>
        <Combo name="combo" float="true" pos="10,160,200,190">
          <ListLabelElement text="游戏"/><ListLabelElement text="商城"/>
        </Combo>
        <Progress name="bar" float="true" pos="10,200,210,210"/>
        <Button name="tile" float="true" pos="10,220,110,290" menu="true"/>
      </Container></Window>)",
                               nullptr, &manager_);
    // A parse failure leaves root empty; the ASSERT ends SetUp with the builder's message before
    // anything is attached.
    ASSERT_TRUE(root) << builder.GetLastError();
    manager_.AttachDialog(std::move(root));
    // Layout and hit tests work inside the client area, so it is sized before any event is sent.
    manager_.SetClientSize({400, 300});
    manager_.AddNotifier(&recorder_);
  }
  void Click(int x, int y) {
    manager_.OnButtonDown({x, y});
    manager_.OnButtonUp({x, y});
  }
  void Type(std::wstring_view text) {
    for (wchar_t ch : text) manager_.OnChar(ch);
  }
  // The log without focus notifications.
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    for (const auto& entry : recorder_.log) {
      // recorder_.log still holds the focus entries for tests that check focus order directly.
      if (!entry.starts_with("setfocus") && !entry.starts_with("killfocus")) actions.push_back(entry);
    }
    return actions;
  }
  PaintManager manager_;
  Recorder recorder_;
};

TEST_F(Controls, ButtonClicksOnlyWhenReleasedInsideAndEnabled) {
  Click(20, 20);
  manager_.OnButtonDown({20, 20});
  // Pressed inside btn but released outside it, so no click is sent.
  manager_.OnButtonUp({300, 290});  // dragged off: no click
  // (110,20) lies in "off", which is disabled, so it sends nothing.
  Click(110, 20);                   // disabled
  EXPECT_EQ(Actions(), (std::vector<std::string>{"click:btn"}));
}

TEST_F(Controls, HoverFollowsTheMouse) {
  auto* btn = manager_.FindControlAs<Button>(L"btn");
  manager_.OnMouseMove({20, 20});
  EXPECT_TRUE(btn->IsHot());
  EXPECT_EQ(manager_.GetHover(), btn);
  manager_.OnMouseMove({395, 295});
  EXPECT_FALSE(btn->IsHot());
  manager_.OnMouseMove({20, 20});
  // Leaving the window clears the hot state without a move onto another point.
  manager_.OnMouseLeaveWindow();
  EXPECT_FALSE(btn->IsHot());
}

TEST_F(Controls, OptionsOfAGroupAreExclusiveAndCheckBoxesToggle) {
  auto* o1 = manager_.FindControlAs<Option>(L"o1");
  auto* o2 = manager_.FindControlAs<Option>(L"o2");
  auto* check = manager_.FindControlAs<Option>(L"check");
  // (80,60) lies in o2. The expected log sends click first, then selectchanged for the deselected
  // o1 before o2's own.
  Click(80, 60);
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(o1->IsSelected());
  // Clicking a selected group option still sends click but no selectchanged.
  Click(80, 60);  // a group option stays selected
  EXPECT_TRUE(o2->IsSelected());
  Click(140, 60);
  EXPECT_TRUE(check->IsSelected());
  Click(140, 60);
  EXPECT_FALSE(check->IsSelected());
  EXPECT_EQ(Actions(), (std::vector<std::string>{
                           "click:o2", "selectchanged:o1", "selectchanged:o2", "click:o2",
                           "click:check", "selectchanged:check", "click:check",
                           "selectchanged:check"}));
}

TEST_F(Controls, EditTakesTypingUpToItsLimitAndSendsReturn) {
  auto* edit = manager_.FindControlAs<Edit>(L"edit");
  Click(20, 90);
  EXPECT_TRUE(edit->IsFocused());
  // maxchar counts characters, not bytes: two wide characters plus "abc" reach the limit of 5 and
  // 'd' is dropped.
  Type(L"账号abcd");
  EXPECT_EQ(edit->GetText(), L"账号abc");
  manager_.OnKeyDown(vk::kLeft);
  // Left puts the caret between 'b' and 'c', so Back deletes 'b'.
  manager_.OnKeyDown(vk::kBack);
  EXPECT_EQ(edit->GetText(), L"账号ac");
  manager_.OnKeyDown(vk::kReturn);
  const auto actions = Actions();
  // Five accepted characters plus one Back deletion give 6; the dropped 'd' and the Left move send
  // none.
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "textchanged:edit"), 6);
  EXPECT_EQ(actions.back(), "return:edit");
}

TEST_F(Controls, NumberOnlyAndPasswordEdits) {
  auto* digits = manager_.FindControlAs<Edit>(L"digits");
  digits->SetFocus();
  // numberonly rejects letters and '-', leaving only the digits.
  Type(L"1a2-3");
  EXPECT_EQ(digits->GetText(), L"123");
  auto* pw = manager_.FindControlAs<Edit>(L"pw");
  // GetText of a password edit returns the stored text unmasked.
  pw->SetText(L"secret");
  EXPECT_EQ(pw->GetText(), L"secret");
}

TEST_F(Controls, FocusMovesWithClicksAndSendsKillAndSetFocus) {
  Click(20, 90);
  Click(20, 130);
  // killfocus for the old control comes before setfocus for the new one.
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"setfocus:edit", "killfocus:edit",
                                                     "setfocus:digits"}));
  // Hiding the focused control clears focus and sends killfocus for it.
  manager_.FindControl(L"digits")->SetVisible(false);
  EXPECT_EQ(manager_.GetFocus(), nullptr);
  EXPECT_EQ(recorder_.log.back(), "killfocus:digits");
}

TEST_F(Controls, ListSendsItemClickThenItemSelect) {
  auto* list = manager_.FindControlAs<List>(L"list");
  manager_.UpdateLayout();
  // Items stack from the list top at itemheight 25: i0 covers 10..35, i1 35..60, across the full
  // list width.
  EXPECT_EQ(manager_.FindControl(L"i1")->GetPos(), (Rect{210, 35, 390, 60}));
  Click(300, 40);
  EXPECT_EQ(list->GetCurSel(), 1);
  // The last notification is itemselect, whose wParam is the new index.
  EXPECT_EQ(recorder_.last.wParam, 1u);
  EXPECT_EQ(recorder_.last.lParam, -1);
  Click(300, 40);  // the same item again: clicked, no new selection
  EXPECT_EQ(Actions(), (std::vector<std::string>{"itemclick:i1", "itemselect:list",
                                                 "itemclick:i1"}));
  // Removing item 0 moves the selected i1 to index 0, so the selection follows the item; RemoveAll
  // resets it to -1.
  list->Remove(list->GetItemAt(0));
  EXPECT_EQ(list->GetCurSel(), 0);
  list->RemoveAll();
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(Controls, ComboSelectsByIndexAndKeys) {
  auto* combo = manager_.FindControlAs<Combo>(L"combo");
  // The combo starts unselected with empty text; its text mirrors the selected item.
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), L"");
  EXPECT_TRUE(combo->SelectItem(0));
  EXPECT_EQ(combo->GetText(), L"游戏");
  combo->SetFocus();
  // Down on the focused combo moves to the next item and sends itemselect, like SelectItem.
  manager_.OnKeyDown(vk::kDown);
  EXPECT_EQ(combo->GetText(), L"商城");
  // Index 2 is past the two items, so SelectItem returns false and notifies nothing.
  EXPECT_FALSE(combo->SelectItem(2));
  EXPECT_EQ(Actions(), (std::vector<std::string>{"itemselect:combo", "itemselect:combo"}));
}

TEST_F(Controls, ProgressClampsAndCoversItsDonePart) {
  auto* bar = manager_.FindControlAs<Progress>(L"bar");
  manager_.UpdateLayout();
  // Values clamp to the 0..100 range seen here; 25 of the 200-pixel width gives 50 pixels, hence
  // 10..60, and -5 clamps to zero width.
  bar->SetValue(150);
  EXPECT_EQ(bar->GetValue(), 100);
  bar->SetValue(25);
  EXPECT_EQ(bar->DoneRect(), (Rect{10, 200, 60, 210}));
  bar->SetValue(-5);
  EXPECT_EQ(bar->DoneRect().Width(), 0);
}

TEST_F(Controls, RightClickSendsMenuOnlyForControlsThatAskForIt) {
  // btn has no menu="true", so only the right-click on tile sends menu.
  manager_.OnRightButtonUp({20, 20});
  manager_.OnRightButtonUp({20, 230});
  EXPECT_EQ(Actions(), (std::vector<std::string>{"menu:tile"}));
}

TEST_F(Controls, RemovedControlsAreForgottenAsFocusHoverAndTimerOwner) {
  auto* root = dynamic_cast<Container*>(manager_.GetRoot());
  Control* edit = manager_.FindControl(L"edit");
  Click(20, 90);
  manager_.OnMouseMove({20, 90});
  EXPECT_TRUE(manager_.SetTimer(edit, 7, 100));
  // Removal must clear every reference the manager holds to edit: focus, hover and its timer.
  EXPECT_TRUE(root->Remove(edit));
  EXPECT_EQ(manager_.GetFocus(), nullptr);
  EXPECT_EQ(manager_.GetHover(), nullptr);
  // OnTimer reports false because the removed owner's timer is gone.
  EXPECT_FALSE(manager_.OnTimer(0x1000));
  // With focus and hover cleared, these events reach no removed control.
  manager_.OnKeyDown(vk::kReturn);  // nothing focused: nothing happens
  manager_.OnMouseMove({25, 25});
}

TEST_F(Controls, AsyncNotificationsWaitForTheFlushAndDropRemovedSenders) {
  Control* btn = manager_.FindControl(L"btn");
  Control* tile = manager_.FindControl(L"tile");
  // The final true queues the notification; nothing reaches the recorder until
  // FlushAsyncNotifications.
  manager_.SendNotify(btn, L"windowinit", 0, 0, true);
  manager_.SendNotify(tile, L"later", 0, 0, true);
  EXPECT_TRUE(recorder_.log.empty());
  // tile is removed while its notification is still queued, so the flush drops it and delivers
  // only btn's.
  dynamic_cast<Container*>(manager_.GetRoot())->Remove(tile);
  manager_.FlushAsyncNotifications();
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"windowinit:btn"}));
}

TEST_F(Controls, ApplyAttributeListChangesLookAndPlace) {
  auto* btn = manager_.FindControlAs<Button>(L"btn");
  // Goes through the same attribute parsing: the zero-alpha colour becomes opaque, the image
  // string keeps its inner quotes, and visible="false" hides the button.
  btn->ApplyAttributeList(L"textcolor=\"0x00FF9B19\" bkimage=\"file='warning.png'\" visible=\"false\"");
  EXPECT_EQ(btn->GetTextColor(), 0xFFFF9B19u);
  EXPECT_EQ(btn->GetBkImage(), L"file='warning.png'");
  EXPECT_FALSE(btn->IsVisible());
}

}  // namespace
}  // namespace ui
