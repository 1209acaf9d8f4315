/*
 * These tests build skins with DialogBuilder into a PaintManager and check where each part ends
 * up. Window attributes, fonts and Default elements go to the manager, and the controls go to the
 * returned tree. SkinFolder gives each test its own folder under PARVOLO_ROOT and makes it the
 * resource path, so file sources resolve there. Build keeps the builder's last error so a failed
 * assertion can print it. Controls are found by name only after AttachDialog hands the tree to the
 * manager.
 */
#include "platform/ui/dialog_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/list.h"
#include "platform/ui/progress.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// A resource folder under the test's private root.
class SkinFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so no test sees another test's files.
    folder_ = fs::path(std::getenv("PARVOLO_ROOT")) / "skins" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
    // SetResourcePath is called on the class, not on manager_, so each test sets it again before
    // any build.
    PaintManager::SetResourcePath(FromUtf8(folder_.string()));
  }
  // Parent directories are created first, so relative names with a subfolder such as
  // "LoginFrame/LoginWnd2.xml" can be written.
  void Write(const std::string& relative, const std::string& text) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // The source may be XML text or a file name; both forms are used below. A null result means
  // failure, and the error is read while the builder still exists.
  std::unique_ptr<Control> Build(std::wstring_view source, IDialogBuilderCallback* callback = nullptr) {
    DialogBuilder builder;
    auto root = builder.Create(source, callback, &manager_);
    error_ = builder.GetLastError();
    return root;
  }
  fs::path folder_;
  PaintManager manager_;
  std::string error_;
};

TEST_F(SkinFolder, WindowFontAndDefaultElementsGoToTheManager) {
  auto root = Build(LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,210" caption="0,0,0,36" roundcorner="6,6" mininfo="300,200">
  <Font id="0" name="Noto Sans CJK SC" size="12" default="true"/>
  <Font id="1" size="16" bold="true"/>
  <Default name="Button" value="textcolor=&quot;#FF112233&quot; font=&quot;1&quot;"/>
  <VerticalLayout name="root">
    <Button name="b" text="确定"/>
    <Button name="c" textcolor="#FF445566"/>
  </VerticalLayout>
</Window>)");
  // On failure this prints the builder's message, not just the null pointer.
  ASSERT_TRUE(root) << error_;
  EXPECT_EQ(manager_.GetInitSize(), (Size{360, 210}));
  EXPECT_EQ(manager_.GetCaptionRect(), (Rect{0, 0, 0, 36}));
  EXPECT_EQ(manager_.GetRoundCorner(), (Size{6, 6}));
  EXPECT_EQ(manager_.GetMinInfo(), (Size{300, 200}));
  EXPECT_EQ(manager_.GetFont(1).size, 16);
  EXPECT_TRUE(manager_.GetFont(1).bold);
  // Font 0 is marked default="true" with size 12, so an id that was never declared answers with
  // it.
  EXPECT_EQ(manager_.GetFont(7).size, 12);  // unknown id: the default font
  // FindControlAs searches the manager, so the tree must be attached before any lookup by name.
  manager_.AttachDialog(std::move(root));
  auto* b = manager_.FindControlAs<Button>(L"b");
  auto* c = manager_.FindControlAs<Button>(L"c");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->GetText(), L"确定");
  // The Default element's value is an attribute list applied to every Button, so b gets both its
  // text colour and font 1 without naming them.
  EXPECT_EQ(b->GetTextColor(), 0xFF112233u);
  EXPECT_EQ(b->GetFont(), 1);
  EXPECT_EQ(c->GetTextColor(), 0xFF445566u);  // the element's own attribute wins
}

TEST_F(SkinFolder, MissingFileAndBadXmlFail) {
  EXPECT_FALSE(Build(L"nothing.xml"));
  // A missing file and XML with unbalanced tags fail with different messages, checked here by
  // substring.
  EXPECT_NE(error_.find("not found"), std::string::npos);
  Write("bad.xml", "<Window><VerticalLayout></Window>");
  EXPECT_FALSE(Build(L"bad.xml"));
  EXPECT_NE(error_.find("bad skin XML"), std::string::npos);
  // A Window with no child control yields no root, even though the XML itself parses.
  EXPECT_FALSE(Build(L"<Window size=\"1,1\"/>"));
}

TEST_F(SkinFolder, FilesAreFoundInTheSkinFolderWithEitherSeparatorAndAnyCase) {
  Write("LoginFrame/LoginWnd2.xml", "<Window><Label name=\"in-sub\"/></Window>");
  Write("Top.xml", "<Window><Label name=\"top\"/></Window>");
  EXPECT_TRUE(Build(L"LoginFrame\\LoginWnd2.xml"));
  EXPECT_TRUE(Build(L"loginframe/loginwnd2.XML"));
  // After this, bare names are looked up in the LoginFrame subfolder first.
  manager_.SetSkinFolder(L"LoginFrame");
  auto root = Build(L"LoginWnd2.xml");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetName(), L"in-sub");
  EXPECT_TRUE(Build(L"Top.xml"));  // falls back to the resource root
  // A name that climbs above the resource root with ".." is not found.
  EXPECT_FALSE(Build(L"..\\Top.xml"));
}

TEST_F(SkinFolder, ResourcePathSwitchesAtRunTime) {
  Write("a/Same.xml", "<Window><Label name=\"from-a\"/></Window>");
  Write("b/Same.xml", "<Window><Label name=\"from-b\"/></Window>");
  PaintManager::SetResourcePath(FromUtf8((folder_ / "a").string()));
  EXPECT_EQ(Build(L"Same.xml")->GetName(), L"from-a");
  // A trailing separator on the resource path is accepted as well.
  PaintManager::SetResourcePath(FromUtf8((folder_ / "b").string()) + L"/");
  EXPECT_EQ(Build(L"Same.xml")->GetName(), L"from-b");
}

// A Windows path such as "C:\Skin\" is mapped to the drive_c folder under PARVOLO_ROOT, so the
// file written there is the one found.
TEST_F(SkinFolder, WindowsResourcePathGoesThroughTheDriveTable) {
  const fs::path drive_c = fs::path(std::getenv("PARVOLO_ROOT")) / "drive_c";
  fs::create_directories(drive_c / "Skin");
  std::ofstream(drive_c / "Skin" / "W.xml") << "<Window><Label name=\"win\"/></Window>";
  PaintManager::SetResourcePath(L"C:\\Skin\\");
  auto root = Build(L"W.xml");
  ASSERT_TRUE(root) << error_;
  EXPECT_EQ(root->GetName(), L"win");
}

// Records each class name it is asked about. It answers GameLayout with a TileLayout of item size
// 105x90 and returns null for every other name.
class Callback : public IDialogBuilderCallback {
 public:
  std::unique_ptr<Control> CreateControl(std::wstring_view class_name) override {
    asked.emplace_back(class_name);
    if (class_name == L"GameLayout") {
      auto tile = std::make_unique<TileLayout>();
      tile->SetItemSize({105, 90});
      return tile;
    }
    return nullptr;
  }
  std::vector<std::wstring> asked;
};

TEST_F(SkinFolder, CustomClassesComeFromTheCallbackAndUnknownOnesAreSkipped) {
  Callback callback;
  auto root = Build(LR"(<Window><HorizontalLayout>
      <GameLayout name="GameListDemo"><Button name="inside"/></GameLayout>
      <Mystery name="m"><Button name="lost"/></Mystery>
      <Label name="after"/>
    </HorizontalLayout></Window>)",
                    &callback);
  ASSERT_TRUE(root);
  manager_.AttachDialog(std::move(root));
  // Built-in tags (HorizontalLayout, Button, Label) never reach the callback; only the two unknown
  // names do.
  EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"GameLayout", L"Mystery"}));
  auto* tiles = manager_.FindControlAs<TileLayout>(L"GameListDemo");
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->GetItemSize(), (Size{105, 90}));
  // The Button inside GameLayout is still built as the tile's one child.
  EXPECT_EQ(tiles->GetCount(), 1);
  EXPECT_EQ(manager_.FindControl(L"m"), nullptr);
  // When the callback returns null, the element and all its children are dropped, but building
  // goes on with the siblings after it.
  EXPECT_EQ(manager_.FindControl(L"lost"), nullptr);
  EXPECT_NE(manager_.FindControl(L"after"), nullptr);
}

TEST_F(SkinFolder, IncludeAndCreateIntoBuildAnotherFileInPlace) {
  Write("row.xml", "<HorizontalLayout height=\"20\"><Label name=\"cell\" text=\"x\"/></HorizontalLayout>");
  auto root = Build(LR"(<Window size="100,100"><VerticalLayout name="list">
      <Label name="head" height="10"/>
      <Include source="row.xml" count="2"/>
    </VerticalLayout></Window>)");
  ASSERT_TRUE(root) << error_;
  manager_.AttachDialog(std::move(root));
  auto* list = manager_.FindControlAs<VerticalLayout>(L"list");
  // The head label plus two copies from count="2" gives 3 items.
  ASSERT_EQ(list->GetCount(), 3);
  DialogBuilder builder;
  // CreateInto appends the built file to the given container and returns the new control.
  Control* added = builder.CreateInto(L"row.xml", nullptr, &manager_, list);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetItemAt(3), added);
  manager_.UpdateLayout();
  // In a 100x100 window the rows stack as head 0..10, the included rows 10..30 and 30..50, and the
  // appended row 50..70.
  EXPECT_EQ(added->GetPos(), (Rect{0, 50, 100, 70}));
}

TEST_F(SkinFolder, ControlAttributesOfEveryClassAreRead) {
  auto root = Build(LR"(<Window size="400,300"><Container>
      <Edit name="e" password="true" maxchar="6" numberonly="true" tipvalue="输入密码"/>
      <Option name="o" group="g" selected="true" selectedimage="file='s.png'"/>
      <Progress name="p" min="10" max="20" value="25"/>
      <Combo name="c" selectedid="1"><ListLabelElement text="游戏"/><ListLabelElement text="商城"/></Combo>
      <TabLayout name="t" selectedid="1"><Label name="t0"/><Label name="t1"/></TabLayout>
      <Label name="l" visible="false" enabled="false" userdata="42" float="true" pos="5,6,25,16"/>
    </Container></Window>)");
  ASSERT_TRUE(root);
  manager_.AttachDialog(std::move(root));
  auto* e = manager_.FindControlAs<Edit>(L"e");
  EXPECT_TRUE(e->IsPasswordMode());
  EXPECT_TRUE(e->IsNumberOnly());
  EXPECT_EQ(e->GetMaxChar(), 6);
  EXPECT_EQ(e->GetTipValue(), L"输入密码");
  auto* o = manager_.FindControlAs<Option>(L"o");
  EXPECT_TRUE(o->IsSelected());
  EXPECT_EQ(o->GetGroup(), L"g");
  // The value 25 is clamped to the max of 20.
  EXPECT_EQ(manager_.FindControlAs<Progress>(L"p")->GetValue(), 20);
  auto* c = manager_.FindControlAs<Combo>(L"c");
  EXPECT_EQ(c->GetCurSel(), 1);
  // selectedid="1" picks the second item, and its text becomes the combo's text.
  EXPECT_EQ(c->GetText(), L"商城");
  // selectedid="1" on the TabLayout hides page 0 and shows page 1.
  EXPECT_FALSE(manager_.FindControl(L"t0")->IsVisible());
  EXPECT_TRUE(manager_.FindControl(L"t1")->IsVisible());
  Control* l = manager_.FindControl(L"l");
  EXPECT_FALSE(l->IsVisible());
  EXPECT_FALSE(l->IsEnabled());
  EXPECT_EQ(l->GetUserData(), L"42");
  EXPECT_TRUE(l->IsFloat());
  EXPECT_EQ(l->GetFloatPos(), (Rect{5, 6, 25, 16}));
}

}  // namespace
}  // namespace ui
