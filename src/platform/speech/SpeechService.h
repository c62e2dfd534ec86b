#pragma once
// The system's speech: speak a text, first cutting off whatever is being
// spoken. Without a speech engine nothing can be spoken and the program
// switches its speech commands off. Main thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class SpeechService {
 public:
  virtual ~SpeechService() = default;
  // Whether an engine is there to speak at all.
  virtual bool IsAvailable() const = 0;
  // Stops speech in progress, then speaks text. Does nothing without an
  // engine.
  virtual void SpeakInterrupting(const QString& text) = 0;
};

// The speech module's function that makes Qt's text-to-speech
// (SpeechService* (), owned by the caller).
inline constexpr char kSpeechModuleEntry[] = "lumetra_speech_service";

// Qt's text-to-speech with its first engine; none installed leaves it
// unavailable. Its code is loaded from its module at the first question or
// text, and the engine set up then: most runs never speak, and an engine
// loads its plugin and talks to the speech server. Without the module
// speech is unavailable, the log says why once and a box tells the user
// what to do about the installation.
class QtSpeechService : public SpeechService {
 public:
  // Makes the engine's service, or says why it cannot.
  using EngineLoader = std::function<std::unique_ptr<SpeechService>(QString* why)>;

  // The module in the program's library folder.
  QtSpeechService();
  // load runs at the first question or text only.
  explicit QtSpeechService(EngineLoader load);
  ~QtSpeechService() override;
  bool IsAvailable() const override;
  void SpeakInterrupting(const QString& text) override;

 private:
  SpeechService* Engine() const;

  mutable EngineLoader mLoad;
  mutable std::unique_ptr<SpeechService> mEngine;
};

// Records what would have been spoken.
class SimulatedSpeechService : public SpeechService {
 public:
  bool IsAvailable() const override { return available; }
  void SpeakInterrupting(const QString& text) override;

  bool available = true;
  QStringList spoken;
};

namespace Platform {
// The simulated service until start-up installs the real one.
SpeechService& speech();
void SetSpeech(std::unique_ptr<SpeechService> speech);
}  // namespace Platform
