/*
 * Forwards speech to an engine that a loader makes at the first question or text. Both calls go
 * through Engine(), which uses up the loader, so a failed load is reported once and later calls
 * find no engine. The simulated service records texts instead, and a slot holds the service in
 * use.
 */
#include "platform/speech/SpeechService.h"

#include "BuiltModules.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "platform/ProgramModule.h"
#include "platform/ServiceSlot.h"
#include "platform/messagebox/PlainMessageBox.h"

namespace {
std::unique_ptr<SpeechService> LoadModule(QString* why) {
  return ProgramModule::Make<SpeechService>(ProgramModule::Folder(), BuiltModules::kSpeech,
                                            kSpeechModuleEntry, why);
}
}  // namespace

QtSpeechService::QtSpeechService() : QtSpeechService(&LoadModule) {}

QtSpeechService::QtSpeechService(EngineLoader load) : mLoad(std::move(load)) {}

// The box about missing speech is queued under this object, so a pending one is dropped with it.
QtSpeechService::~QtSpeechService() { Scheduler::CancelCallsFor(this); }

SpeechService* QtSpeechService::Engine() const {
  if (mLoad) {
    QString why;
    // The exchange empties mLoad before the loader runs, so a call that comes back here meanwhile
    // gets null instead of loading again.
    mEngine = std::exchange(mLoad, nullptr)(&why);
    if (!mEngine) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Speech is not available: ") +
                               (why.isEmpty() ? QStringLiteral("its code did not start") : why));
      // Asked while a menu is being set up: the box waits for the loop.
      Scheduler::CallLater(0, {this, "QtSpeechService::Unavailable"}, [] {
        Platform::plainMessageBox().Show(
            QStringLiteral("Lumetra cannot speak.\n\n") +
            ProgramModule::RefusedInWords(BuiltModules::kSpeech, QStringLiteral("speech module")));
      });
    }
  }
  return mEngine.get();
}

bool QtSpeechService::IsAvailable() const {
  const SpeechService* engine = Engine();
  return engine && engine->IsAvailable();
}

void QtSpeechService::SpeakInterrupting(const QString& text) {
  // After a failed load the text is dropped without an error.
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
