#pragma once
// Qt's text-to-speech under the speech service: the code of the speech
// module, which the program loads when it first asks about speech.

#include <QStringList>
#include <functional>
#include <memory>

#include "platform/speech/SpeechService.h"

class QTextToSpeech;

// Qt's first engine; none installed leaves it unavailable. The engine is
// set up at the first question or text: it loads its plugin and talks to
// the speech server. `engines` lists the installed engines (Qt's list
// unless given).
class QtTextToSpeechService : public SpeechService {
 public:
  explicit QtTextToSpeechService(std::function<QStringList()> engines = {});
  ~QtTextToSpeechService() override;
  bool IsAvailable() const override;
  void SpeakInterrupting(const QString& text) override;

 private:
  QTextToSpeech* Engine() const;

  std::function<QStringList()> mEngines;
  mutable bool mSetUp = false;
  mutable std::unique_ptr<QTextToSpeech> mSpeech;
};
