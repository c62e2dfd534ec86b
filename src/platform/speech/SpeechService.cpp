#include "platform/speech/SpeechService.h"

#include "base/DebugLog.h"
#include "platform/ProgramModule.h"
#include "platform/ServiceSlot.h"

namespace {
std::unique_ptr<SpeechService> LoadModule(QString* why) {
  return ProgramModule::Make<SpeechService>(ProgramModule::ExecutableFolder(), kSpeechModuleFile,
                                            kSpeechModuleEntry, why);
}
}  // namespace

QtSpeechService::QtSpeechService() : QtSpeechService(&LoadModule) {}

QtSpeechService::QtSpeechService(EngineLoader load) : mLoad(std::move(load)) {}

QtSpeechService::~QtSpeechService() = default;

SpeechService* QtSpeechService::Engine() const {
  if (mLoad) {
    QString why;
    mEngine = std::exchange(mLoad, nullptr)(&why);
    if (!mEngine)
      CoreBasicUI::DebugLogTQR(QStringLiteral("Speech is not available: ") +
                               (why.isEmpty() ? QStringLiteral("its code did not start") : why));
  }
  return mEngine.get();
}

bool QtSpeechService::IsAvailable() const {
  const SpeechService* engine = Engine();
  return engine && engine->IsAvailable();
}

void QtSpeechService::SpeakInterrupting(const QString& text) {
  if (SpeechService* engine = Engine()) engine->SpeakInterrupting(text);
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
