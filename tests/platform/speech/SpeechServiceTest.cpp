#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextToSpeech>

#include "BuiltModules.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "platform/ProgramModule.h"
#include "platform/messagebox/PlainMessageBox.h"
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
// why once; the program's own service loads the module built with it from
// the program's library folder, and one cut short is refused, not loaded.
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

  GlobalMethods::ClearDebugLog();
  QtSpeechService real;
  real.IsAvailable();
  EXPECT_TRUE(UnavailableLines().isEmpty()) << UnavailableLines().join('\n').toStdString();

  // The user learns once, when the loop runs again, that the installation
  // is at fault and what to do.
  auto box = std::make_unique<RecordingPlainMessageBox>();
  RecordingPlainMessageBox& shown = *box;
  Platform::SetPlainMessageBox(std::move(box));
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  QTemporaryDir folder;
  const QString path = folder.path() + '/' + BuiltModules::kSpeech.file;
  ASSERT_TRUE(QFile::copy(ProgramModule::Folder() + '/' + BuiltModules::kSpeech.file, path));
  ASSERT_TRUE(QFile::resize(path, 10000));
  GlobalMethods::ClearDebugLog();
  QtSpeechService cut([&folder](QString* why) {
    return ProgramModule::Make<SpeechService>(folder.path(), BuiltModules::kSpeech,
                                              kSpeechModuleEntry, why);
  });
  EXPECT_FALSE(cut.IsAvailable());
  ASSERT_EQ(UnavailableLines().size(), 1);
  EXPECT_TRUE(UnavailableLines()[0].contains(path + " has 10000 bytes"))
      << UnavailableLines()[0].toStdString();
  EXPECT_TRUE(shown.Shown().isEmpty());
  clock.Advance(0);
  cut.SpeakInterrupting(QStringLiteral("hello"));
  clock.Advance(0);
  EXPECT_EQ(shown.Shown(),
            QStringList{"Lumetra cannot speak.\n\nLumetra's installation is damaged, or Lumetra "
                        "was upgraded while it was running, so its speech module could not be "
                        "used. If Lumetra was upgraded, quit it and start it again; otherwise "
                        "reinstall Lumetra."});
  Scheduler::UseSystemClock();
  Platform::SetPlainMessageBox(std::make_unique<RecordingPlainMessageBox>());
}

TEST(SpeechServiceTest, TheTwinRecordsWhatItSpeaksWhileAvailable) {
  SimulatedSpeechService speech;
  speech.SpeakInterrupting(QStringLiteral("one"));
  speech.available = false;
  speech.SpeakInterrupting(QStringLiteral("two"));
  EXPECT_EQ(speech.spoken, QStringList{"one"});
}

}  // namespace
