// The Linux backend of the file manager's scripting: nothing can be
// scripted, and every permission question fails with one message.
#include "base/RuntimeException.h"
#include "platform/automation/FileManagerAutomation.h"

namespace {

TEST(LinuxFileManagerAutomationTest, ScriptsNeverCompileAndEveryPermissionQuestionFails) {
  LinuxFileManagerAutomation automation;
  const std::unique_ptr<FileManagerScript> script = automation.NewScript();
  script->Compile(QStringLiteral("return \"x\""));
  EXPECT_NE(script->LastError(), 0);
  script->Execute();
  EXPECT_NE(script->LastError(), 0);
  EXPECT_TRUE(script->ResultText().isEmpty());

  const AutomationTargetRef finder =
      automation.TargetForBundleIdentifier(QStringLiteral("com.apple.finder"));
  ASSERT_NE(finder, nullptr);
  for (bool ask : {false, true}) {
    try {
      finder->DeterminePermission(QStringLiteral("****"), QStringLiteral("****"), ask);
      ADD_FAILURE() << "answered";
    } catch (const PlatformException& e) {
      EXPECT_EQ(e.Message(), "Finder automation is not available on this system");
      EXPECT_EQ(e.ErrorNumber(), -1);
    }
  }
}

}  // namespace
