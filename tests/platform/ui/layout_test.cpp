/*
 * Builds XML into a PaintManager, attaches the tree, sets the client size and lays it out, then
 * checks the rectangles each layout gives its children. Load must run before Pos, because Pos
 * looks controls up through the manager. Pos fails the test and returns an empty Rect when a name
 * is missing, so one missing control does not crash the rest of the test.
 */
#include <gtest/gtest.h>

#include "platform/ui/dialog_builder.h"

namespace ui {
namespace {

// Builds XML text into a manager with the given client size and lays it out.
class Layout : public testing::Test {
 protected:
  void Load(std::wstring_view xml, Size client) {
    DialogBuilder builder;
    auto root = builder.Create(xml, nullptr, &manager_);
    ASSERT_TRUE(root) << builder.GetLastError();
    manager_.AttachDialog(std::move(root));
    manager_.SetClientSize(client);
    manager_.UpdateLayout();
  }
  Rect Pos(std::wstring_view name) {
    Control* c = manager_.FindControl(name);
    EXPECT_NE(c, nullptr) << ToUtf8(name);
    return c != nullptr ? c->GetPos() : Rect{};
  }
  PaintManager manager_;
};

TEST_F(Layout, VerticalLayoutSharesTheRestAmongAutoChildren) {
  Load(LR"(<Window><VerticalLayout inset="10,5,10,5" childpadding="4">
      <Control name="top" height="30"/>
      <Control name="a"/>
      <Control name="hidden" height="50" visible="false"/>
      <Control name="b" padding="3,2,0,1"/>
      <Control name="narrow" height="10" width="40"/>
    </VerticalLayout></Window>)",
       {200, 145});
  // 135 tall inside; fixed 30 + 10 + paddings 3 + childpadding 3*4 = 55 -> 80 for a and b.
  EXPECT_EQ(Pos(L"top"), (Rect{10, 5, 190, 35}));
  // a starts at 35 + childpadding 4 = 39 and gets half of the 80 left over, ending at 79; the
  // hidden child takes no space.
  EXPECT_EQ(Pos(L"a"), (Rect{10, 39, 190, 79}));
  // b starts after 79 + 4 + its top padding 2 = 85, is also 40 tall, and its left padding of 3
  // moves it to x = 13.
  EXPECT_EQ(Pos(L"b"), (Rect{13, 85, 190, 125}));
  // After b's bottom padding of 1 and childpadding 4 comes 130; width="40" holds it at 10..50.
  EXPECT_EQ(Pos(L"narrow"), (Rect{10, 130, 50, 140}));
}

TEST_F(Layout, HorizontalLayoutWithFixedAndFloatChildren) {
  Load(LR"(<Window><HorizontalLayout childpadding="10">
      <Control name="left" width="50"/>
      <Control name="fill"/>
      <Control name="right" width="30" height="20" padding="0,5,0,0"/>
      <Control name="float" float="true" pos="258,160,328,190"/>
    </HorizontalLayout></Window>)",
       {400, 200});
  EXPECT_EQ(Pos(L"left"), (Rect{0, 0, 50, 200}));
  // Of the 400 width, left takes 50, right takes 30 and the two gaps take 20, which leaves 300 for
  // fill, from 60 to 360.
  EXPECT_EQ(Pos(L"fill"), (Rect{60, 0, 360, 200}));
  // right keeps its height of 20, moved down by its top padding of 5. The float child takes no
  // share and keeps its pos.
  EXPECT_EQ(Pos(L"right"), (Rect{370, 5, 400, 25}));
  EXPECT_EQ(Pos(L"float"), (Rect{258, 160, 328, 190}));
}

TEST_F(Layout, FloatPositionIsRelativeToTheParentAndSetPosSticks) {
  Load(LR"(<Window><VerticalLayout>
      <Control height="40"/>
      <Container name="box" inset="7,7,7,7">
        <Button name="ok" float="true" pos="10,10,80,40"/>
      </Container>
    </VerticalLayout></Window>)",
       {300, 200});
  EXPECT_EQ(Pos(L"box"), (Rect{0, 40, 300, 200}));
  // The float pos is relative to the box's top-left at (0,40), not to its inset, giving (10,50).
  EXPECT_EQ(Pos(L"ok"), (Rect{10, 50, 80, 80}));
  manager_.FindControl(L"ok")->SetPos({100, 60, 170, 90});
  manager_.SetClientSize({320, 220});
  manager_.UpdateLayout();  // another layout keeps the moved place
  // A position set by SetPos survives a new client size and another layout.
  EXPECT_EQ(Pos(L"ok"), (Rect{100, 60, 170, 90}));
}

TEST_F(Layout, TileLayoutPlacesItemsInRowsOfItemSize) {
  Load(LR"(<Window><TileLayout name="tiles" itemsize="105,90" inset="5,5,5,5">
      <Control name="t0"/><Control name="t1"/><Control name="t2"/>
      <Control name="t3"/><Control name="t4" visible="false"/><Control name="t5"/>
    </TileLayout></Window>)",
       {330, 400});
  auto* tiles = manager_.FindControlAs<TileLayout>(L"tiles");
  // 330 less the insets of 5 on each side leaves 320, and 320 / 105 gives 3 whole columns.
  EXPECT_EQ(tiles->GetColumns(), 3);  // 320 wide inside
  EXPECT_EQ(Pos(L"t0"), (Rect{5, 5, 110, 95}));
  EXPECT_EQ(Pos(L"t2"), (Rect{215, 5, 320, 95}));
  EXPECT_EQ(Pos(L"t3"), (Rect{5, 95, 110, 185}));
  // t4 is hidden, so t5 takes the second cell of the second row.
  EXPECT_EQ(Pos(L"t5"), (Rect{110, 95, 215, 185}));  // the hidden one takes no cell
}

TEST_F(Layout, TabLayoutShowsOnlyTheSelectedPage) {
  Load(LR"(<Window><TabLayout name="tabs"><Label name="p0"/><Label name="p1"/><Label name="p2"/></TabLayout></Window>)",
       {100, 100});
  auto* tabs = manager_.FindControlAs<TabLayout>(L"tabs");
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_TRUE(tabs->SelectItem(2));
  EXPECT_FALSE(manager_.FindControl(L"p0")->IsVisible());
  EXPECT_TRUE(manager_.FindControl(L"p2")->IsVisible());
  // An index past the last page returns false and leaves the selection at 2.
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_EQ(tabs->GetCurSel(), 2);
  manager_.UpdateLayout();
  // After layout the point (50,50) finds only the shown page.
  EXPECT_EQ(manager_.FindControl(Point{50, 50}), manager_.FindControl(L"p2"));
}

TEST_F(Layout, AutoWidthLabelsGiveRealWidths) {
  Load(LR"(<Window><HorizontalLayout>
      <Label name="short" text="游戏" autocalcwidth="true" textpadding="2,0,2,0"/>
      <Label name="long" text="游戏游戏游戏游戏" autocalcwidth="true"/>
      <Control name="rest"/>
    </HorizontalLayout></Window>)",
       {400, 30});
  const int w1 = Pos(L"short").Width();
  const int w2 = Pos(L"long").Width();
  EXPECT_GT(w1, 20);
  // The long label has four times the short one's text, so it must exceed three times the short
  // width less its 4 pixels of text padding.
  EXPECT_GT(w2, 3 * (w1 - 4));
  // With no childpadding, rest begins exactly where the two labels end.
  EXPECT_EQ(Pos(L"rest").left, w1 + w2);
}

TEST_F(Layout, FindControlAtPointSkipsHiddenAndMouseDisabledControls) {
  Load(LR"(<Window><Container name="root">
      <Button name="under" float="true" pos="0,0,50,50"/>
      <Button name="over" float="true" pos="0,0,50,50" visible="false"/>
      <Label name="glass" float="true" pos="0,0,50,50" mouse="false"/>
    </Container></Window>)",
       {100, 100});
  // The hidden button and the mouse="false" label are passed over, so the point finds the button
  // under them.
  EXPECT_EQ(manager_.FindControl(Point{10, 10}), manager_.FindControl(L"under"));
  manager_.FindControl(L"over")->SetVisible(true);
  manager_.UpdateLayout();
  EXPECT_EQ(manager_.FindControl(Point{10, 10}), manager_.FindControl(L"over"));
  // A point outside every child gives the container itself; a point outside the client area gives
  // null.
  EXPECT_EQ(manager_.FindControl(Point{70, 70}), manager_.FindControl(L"root"));
  EXPECT_EQ(manager_.FindControl(Point{170, 70}), nullptr);
}

}  // namespace
}  // namespace ui
