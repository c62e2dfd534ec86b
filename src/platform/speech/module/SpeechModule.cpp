// The speech module's one entry, found by name when the program loads it.
#include "platform/speech/module/QtTextToSpeechService.h"

extern "C" __attribute__((visibility("default"))) SpeechService* lumetra_speech_service() {
  return new QtTextToSpeechService();
}
