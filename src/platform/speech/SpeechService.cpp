#include "platform/speech/SpeechService.h"

#include <QTextToSpeech>

#include "platform/ServiceSlot.h"

QtSpeechService::QtSpeechService(std::function<QStringList()> engines)
    : mEngines(engines ? std::move(engines) : &QTextToSpeech::availableEngines) {}

QtSpeechService::~QtSpeechService() = default;

QTextToSpeech* QtSpeechService::Engine() const {
  if (!mSetUp) {
    mSetUp = true;
    // Without a plugin Qt still builds an object, one that only reports errors.
    if (!mEngines().isEmpty()) mSpeech = std::make_unique<QTextToSpeech>();
  }
  return mSpeech.get();
}

bool QtSpeechService::IsAvailable() const {
  const QTextToSpeech* speech = Engine();
  return speech && speech->state() != QTextToSpeech::Error;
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
