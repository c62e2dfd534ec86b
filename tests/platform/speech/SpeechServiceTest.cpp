#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTextToSpeech>

#include "base/DebugLog.h"
#include "platform/ProgramModule.h"
#include "platform/speech/SpeechService.h"
#include "platform/speech/module/QtTextToSpeechService.h"

namespace {

QStringList UnavailableLines() {
  return GlobalMethods::DebugLog().filter(QStringLiteral("Speech is not available"));
}

// Without a speech engine Qt's speech says so and speaks nothing, without
// failing.
TEST(SpeechServiceTest, QtSpeechIsUnavailableWithoutAnEngine) {
  QtTextToSpeechService speech;
  if (!QTextToSpeech::availableEngines().isEmpty()) GTEST_SKIP() << "a speech engine is installed";
  EXPECT_FALSE(speech.IsAvailable());
  speech.SpeakInterrupting(QStringLiteral("hello"));
  speech.SpeakInterrupting(QStringLiteral(" "));
}

// The engines are only looked up, and one set up, when the program first
// asks about speech or speaks; the program's service loads that code then
// too, never at start-up, and passes questions and texts to it.
TEST(SpeechServiceTest, TheEngineIsLookedUpAndItsCodeLoadedAtFirstUseOnly) {
  for (bool firstSpeaks : {false, true}) {
    SCOPED_TRACE(firstSpeaks ? "speaks first" : "asks first");
    int loads = 0;
    int lookups = 0;
    QtSpeechService speech([&](QString*) {
      ++loads;
      return std::make_unique<QtTextToSpeechService>([&lookups] {
        ++lookups;
        return QStringList();
      });
    });
    EXPECT_EQ(loads, 0);
    if (firstSpeaks)
      speech.SpeakInterrupting(QStringLiteral("hello"));
    else
      EXPECT_FALSE(speech.IsAvailable());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(speech.IsAvailable());
    speech.SpeakInterrupting(QStringLiteral("again"));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(lookups, 1);
  }

  auto engine = std::make_unique<SimulatedSpeechService>();
  SimulatedSpeechService& loaded = *engine;
  QtSpeechService speech([&engine](QString*) { return std::move(engine); });
  EXPECT_TRUE(speech.IsAvailable());
  speech.SpeakInterrupting(QStringLiteral("one"));
  loaded.available = false;
  EXPECT_FALSE(speech.IsAvailable());
  EXPECT_EQ(loaded.spoken, QStringList{"one"});
}

// Without its code speech is unavailable, nothing fails, and the log says
// why once; the program's own service looks beside its executable only.
TEST(SpeechServiceTest, WithoutItsModuleSpeechIsUnavailableAndTheLogSaysWhyOnce) {
  GlobalMethods::ClearDebugLog();
  QtSpeechService missing([](QString* why) {
    *why = QStringLiteral("no module here");
    return nullptr;
  });
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(missing.IsAvailable());
    missing.SpeakInterrupting(QStringLiteral("hello"));
  }
  EXPECT_EQ(UnavailableLines(), QStringList{"Speech is not available: no module here"});

  const QString beside = ProgramModule::ExecutableFolder() + '/' + kSpeechModuleFile;
  if (QFileInfo::exists(beside)) GTEST_SKIP() << "the speech module is beside the tests";
  GlobalMethods::ClearDebugLog();
  QtSpeechService real;
  EXPECT_FALSE(real.IsAvailable());
  ASSERT_EQ(UnavailableLines().size(), 1);
  EXPECT_TRUE(UnavailableLines()[0].contains(beside)) << UnavailableLines()[0].toStdString();
}

TEST(SpeechServiceTest, TheTwinRecordsWhatItSpeaksWhileAvailable) {
  SimulatedSpeechService speech;
  speech.SpeakInterrupting(QStringLiteral("one"));
  speech.available = false;
  speech.SpeakInterrupting(QStringLiteral("two"));
  EXPECT_EQ(speech.spoken, QStringList{"one"});
}

}  // namespace
