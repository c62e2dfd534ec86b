#include "platform/speech/SpeechService.h"

#include <QTextToSpeech>

#include "platform/ServiceSlot.h"

QtSpeechService::QtSpeechService() {
  // Without a plugin Qt still builds an object, one that only reports errors.
  if (!QTextToSpeech::availableEngines().isEmpty()) mSpeech = std::make_unique<QTextToSpeech>();
}

QtSpeechService::~QtSpeechService() = default;

bool QtSpeechService::IsAvailable() const {
  return mSpeech && mSpeech->state() != QTextToSpeech::Error;
}

void QtSpeechService::SpeakInterrupting(const QString& text) {
  if (!IsAvailable()) return;
  mSpeech->stop();
  // A blank is how the menus stop speech; there is nothing to say then.
  if (!text.trimmed().isEmpty()) mSpeech->say(text);
}

void SimulatedSpeechService::SpeakInterrupting(const QString& text) {
  if (available) spoken << text;
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<SpeechService, SimulatedSpeechService>(); }
}  // namespace

SpeechService& speech() { return *Current(); }
void SetSpeech(std::unique_ptr<SpeechService> speech) { Current() = std::move(speech); }
}  // namespace Platform
