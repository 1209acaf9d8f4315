/*
 * Tests turning the visible texts of a skin XML file into traditional characters, and checks the
 * skin folders the build produced. ConvertSkinFile takes the XML text, a converter function and an
 * output string. When the text is not well-formed XML it returns false and leaves the output
 * untouched. The last test reads the same file from both folders under PARVOLO_SKIN_DIR.
 */
#include "tools/skin-traditional/skin_texts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/script_files.h"

namespace skin_texts {
namespace {

TEST(ConvertSkinFileTest, OnlyTheReadableTextsBecomeTraditional) {
  const auto convert = MakeTraditionalConverter();
  // The test stops here when no converter could be made.
  ASSERT_TRUE(convert);
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- 设置窗口 -->\n"
      "<Window size=\"1,1\">\n"
      "  <Label name=\"设置\" text=\"恢复默认设置\" tooltip=\"关闭\" textcolor=\"#FF000000\"/>\n"
      "  <Edit name=\"account\" prompttext=\"请输入账号\" bkimage=\"file='记住.png'\"/>\n"
      "  <Option name=\"autoLogin\" Text=\"自动登录\"/>\n"
      "</Window>\n";
  std::string result;
  ASSERT_TRUE(ConvertSkinFile(xml, convert, &result));
  // The text, tooltip, prompttext and capitalised Text values are converted. Names, image paths
  // inside bkimage, comments, colours and the XML declaration must stay as written.
  for (const char* expected : {"text=\"恢復默認設置\"", "tooltip=\"關閉\"", "prompttext=\"請輸入賬號\"",
                               "Text=\"自動登錄\"", "name=\"设置\"", "file='记住.png'", "<!-- 设置窗口 -->",
                               "textcolor=\"#FF000000\"", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"}) {
    EXPECT_NE(result.find(expected), std::string::npos) << expected << "\n" << result;
  }
}

TEST(ConvertSkinFileTest, TextThatIsNoXmlIsRefused) {
  std::string result = "unchanged";
  // Label is never closed, so the XML check fails. The identity converter makes that check the
  // only way to fail.
  EXPECT_FALSE(ConvertSkinFile("<Window><Label text=\"x\"></Window>", [](const std::string& t) { return t; }, &result));
  EXPECT_EQ(result, "unchanged");
}

// The build's second skin archive folder holds the traditional texts, the first the simplified.
TEST(SkinArchivesTest, TheSecondSkinHasTraditionalTexts) {
  const std::filesystem::path skins = PARVOLO_SKIN_DIR;
  const std::string first = test_support::ReadFile(skins / "skin" / "ComomnMsgbox.xml");
  const std::string second = test_support::ReadFile(skins / "skin2" / "ComomnMsgbox.xml");
  EXPECT_NE(first.find("tooltip=\"关闭\""), std::string::npos);
  EXPECT_NE(second.find("tooltip=\"關閉\""), std::string::npos) << second;
  EXPECT_NE(second.find("name=\"closeButton\""), std::string::npos);
}

}  // namespace
}  // namespace skin_texts
