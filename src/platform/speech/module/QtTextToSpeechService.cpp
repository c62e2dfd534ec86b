#include "platform/speech/module/QtTextToSpeechService.h"

#include <QTextToSpeech>

QtTextToSpeechService::QtTextToSpeechService(std::function<QStringList()> engines)
    : mEngines(engines ? std::move(engines) : &QTextToSpeech::availableEngines) {}

QtTextToSpeechService::~QtTextToSpeechService() = default;

QTextToSpeech* QtTextToSpeechService::Engine() const {
  if (!mSetUp) {
    mSetUp = true;
    // Without a plugin Qt still builds an object, one that only reports errors.
    if (!mEngines().isEmpty()) mSpeech = std::make_unique<QTextToSpeech>();
  }
  return mSpeech.get();
}

bool QtTextToSpeechService::IsAvailable() const {
  const QTextToSpeech* speech = Engine();
  return speech && speech->state() != QTextToSpeech::Error;
}

void QtTextToSpeechService::SpeakInterrupting(const QString& text) {
  if (!IsAvailable()) return;
  mSpeech->stop();
  // A blank is how the menus stop speech; there is nothing to say then.
  if (!text.trimmed().isEmpty()) mSpeech->say(text);
}
