#pragma once
// The system's speech: speak a text, first cutting off whatever is being
// spoken. Without a speech engine nothing can be spoken and the program
// switches its speech commands off. Main thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTextToSpeech;

class SpeechService {
 public:
  virtual ~SpeechService() = default;
  // Whether an engine is there to speak at all.
  virtual bool IsAvailable() const = 0;
  // Stops speech in progress, then speaks text. Does nothing without an
  // engine.
  virtual void SpeakInterrupting(const QString& text) = 0;
};

// Qt's text-to-speech with its first engine; none installed leaves it
// unavailable. Nothing is set up until the first question or text: most runs
// never speak, and an engine loads its plugin and talks to the speech
// server. `engines` lists the installed engines (Qt's list unless given).
class QtSpeechService : public SpeechService {
 public:
  explicit QtSpeechService(std::function<QStringList()> engines = {});
  ~QtSpeechService() override;
  bool IsAvailable() const override;
  void SpeakInterrupting(const QString& text) override;

 private:
  QTextToSpeech* Engine() const;

  std::function<QStringList()> mEngines;
  mutable bool mSetUp = false;
  mutable std::unique_ptr<QTextToSpeech> mSpeech;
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
