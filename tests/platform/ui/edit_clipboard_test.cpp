// Copy, cut and paste of a text box, on the process's own clipboard (no display).
#include <gtest/gtest.h>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/edit.h"
#include "platform/ui/native_host.h"
#include "platform/ui/window_constants.h"

namespace ui {
namespace {

// Four edits, each with one rule: a 6-character limit, digits only, password, and read-only.
class EditClipboard : public testing::Test {
 protected:
  void SetUp() override {
    DialogBuilder builder;
    auto root = builder.Create(LR"(<Window size="300,200"><Container>
        <Edit name="edit" float="true" pos="0,0,200,30" maxchar="6"/>
        <Edit name="digits" float="true" pos="0,40,200,70" numberonly="true"/>
        <Edit name="pw" float="true" pos="0,80,200,110" password="true"/>
        <Edit name="ro" float="true" pos="0,120,200,150" readonly="true"/>
      </Container></Window>)", nullptr, &manager_);
    ASSERT_TRUE(root);
    manager_.AttachDialog(std::move(root));
    manager_.SetClientSize({300, 200});
  }
  Edit* Box(const wchar_t* name) { return manager_.FindControlAs<Edit>(name); }
  PaintManager manager_;
};

// A case gives the box, its text before the paste, the clipboard text and the expected text after
// it.
struct PasteCase {
  const wchar_t* box;
  const wchar_t* before;
  const wchar_t* clipboard;
  const wchar_t* after;
};

TEST_F(EditClipboard, PasteTypesTheTextAtTheCaretWithinTheBoxRules) {
  const PasteCase cases[] = {
      {L"edit", L"ab", L"中文", L"ab中文"},
      {L"edit", L"abcd", L"中文字", L"abcd中文"},   // the limit of 6 holds
      {L"digits", L"1", L"2a3\n4", L"1234"},       // digits only, line break dropped
      {L"ro", L"固定", L"新", L"固定"},             // read-only takes nothing
  };
  // Each case focuses its box and fills the clipboard before WM_PASTE, so the paste goes to that
  // box at its caret. In the second case "abcd" plus "中文字" keeps only two characters to reach the
  // limit of 6.
  for (const PasteCase& c : cases) {
    Edit* box = Box(c.box);
    box->SetText(c.before);
    manager_.SetFocus(box);
    SetClipboardText(c.clipboard);
    box->DoClipboard(WM_PASTE);
    EXPECT_EQ(box->GetText(), c.after) << c.box;
  }
}

TEST_F(EditClipboard, CopyKeepsCutEmptiesAndAPasswordIsNeverCopied) {
  SetClipboardText(L"旧");
  Box(L"edit")->SetText(L"账号");
  Box(L"edit")->DoClipboard(WM_COPY);
  EXPECT_EQ(GetClipboardText(), L"账号");
  EXPECT_EQ(Box(L"edit")->GetText(), L"账号");

  // A password box neither copies nor cuts, so the clipboard still holds "账号" and the text is
  // unchanged.
  Box(L"pw")->SetText(L"secret");
  Box(L"pw")->DoClipboard(WM_COPY);
  Box(L"pw")->DoClipboard(WM_CUT);
  EXPECT_EQ(GetClipboardText(), L"账号");
  EXPECT_EQ(Box(L"pw")->GetText(), L"secret");

  Box(L"digits")->SetText(L"42");
  Box(L"digits")->DoClipboard(WM_CUT);
  EXPECT_EQ(GetClipboardText(), L"42");
  EXPECT_EQ(Box(L"digits")->GetText(), L"");

  // Read-only still copies, so the clipboard changes while the text stays.
  Box(L"ro")->SetText(L"只读");
  Box(L"ro")->DoClipboard(WM_CUT);  // copied, not removed
  EXPECT_EQ(GetClipboardText(), L"只读");
  EXPECT_EQ(Box(L"ro")->GetText(), L"只读");
}

}  // namespace
}  // namespace ui
