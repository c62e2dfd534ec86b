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

TEST(SpeechServiceTest, TheTwinRecordsWhatItSpeaksWhileAvailable) {
  SimulatedSpeechService speech;
  speech.SpeakInterrupting(QStringLiteral("one"));
  speech.available = false;
  speech.SpeakInterrupting(QStringLiteral("two"));
  EXPECT_EQ(speech.spoken, QStringList{"one"});
}

}  // namespace
