#include <gtest/gtest.h>

#include <QTextToSpeech>

#include "platform/speech/SpeechService.h"

namespace {

// Without a speech engine the real service says so and speaks nothing,
// without failing.
TEST(SpeechServiceTest, TheRealServiceIsUnavailableWithoutAnEngine) {
  QtSpeechService speech;
  if (!QTextToSpeech::availableEngines().isEmpty()) GTEST_SKIP() << "a speech engine is installed";
  EXPECT_FALSE(speech.IsAvailable());
  speech.SpeakInterrupting(QStringLiteral("hello"));
  speech.SpeakInterrupting(QStringLiteral(" "));
}

// Start-up makes the service; the engines are only looked up, and one set
// up, when the program first asks about speech or speaks.
TEST(SpeechServiceTest, TheEngineIsLookedUpAtFirstUseOnly) {
  for (bool firstSpeaks : {false, true}) {
    SCOPED_TRACE(firstSpeaks ? "speaks first" : "asks first");
    int lookups = 0;
    QtSpeechService speech([&lookups] {
      ++lookups;
      return QStringList();
    });
    EXPECT_EQ(lookups, 0);
    if (firstSpeaks)
      speech.SpeakInterrupting(QStringLiteral("hello"));
    else
      EXPECT_FALSE(speech.IsAvailable());
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(speech.IsAvailable());
    speech.SpeakInterrupting(QStringLiteral("again"));
    EXPECT_EQ(lookups, 1);
  }
}

TEST(SpeechServiceTest, TheTwinRecordsWhatItSpeaksWhileAvailable) {
  SimulatedSpeechService speech;
  speech.SpeakInterrupting(QStringLiteral("one"));
  speech.available = false;
  speech.SpeakInterrupting(QStringLiteral("two"));
  EXPECT_EQ(speech.spoken, QStringList{"one"});
}

}  // namespace
