/*
 * Checks that ApplyImplementationSettings reads a DES key and IV from the services file and
 * installs them only when both are given and accepted; otherwise it returns false and leaves the
 * cipher as it was.
 */
#include "programs/parvolo/implementation_settings.h"

#include <gtest/gtest.h>

#include "foundation/digests.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"

namespace parvolo {
namespace {

class ImplementationSettingsTest : public testing::Test {
 protected:
  // Resets the cipher to empty settings after each test, so a key installed by one test is not
  // seen by the next.
  ~ImplementationSettingsTest() override { foundation::ConfigureDesCipher({}); }
  std::filesystem::path Write(const std::string& text) {
    const auto path = win::ParvoloRoot() / "services.json";
    test_support::WriteFile(path, text);
    return path;
  }
};

TEST_F(ImplementationSettingsTest, BothMembersSetTheCipher) {
  ASSERT_TRUE(ApplyImplementationSettings(Write(R"({"DataServiceUrl": "http://127.0.0.1:1/data.ashx",
                                                   "DesKey": "abcdefgh", "DesIv": "12345678"})")));
  EXPECT_EQ(foundation::CurrentDesCipherSettings().key, "abcdefgh");
  EXPECT_EQ(foundation::CurrentDesCipherSettings().iv, "12345678");
}

TEST_F(ImplementationSettingsTest, OtherwiseTheCipherStaysAsItWas) {
  const foundation::DesCipherSettings before = foundation::CurrentDesCipherSettings();
  // Each text is rejected: a key alone, an IV alone, a five-character key, an empty object and
  // text that is not JSON.
  for (const char* text : {R"({"DesKey": "abcdefgh"})", R"({"DesIv": "12345678"})",
                           R"({"DesKey": "short", "DesIv": "12345678"})", "{}", "not json"}) {
    EXPECT_FALSE(ApplyImplementationSettings(Write(text))) << text;
    EXPECT_EQ(foundation::CurrentDesCipherSettings().key, before.key) << text;
    EXPECT_EQ(foundation::CurrentDesCipherSettings().iv, before.iv) << text;
  }
  // A missing file fails the same way.
  EXPECT_FALSE(ApplyImplementationSettings(win::ParvoloRoot() / "absent.json"));
}

}  // namespace
}  // namespace parvolo
