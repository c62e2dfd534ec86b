// Undoing a reply's content coding. The first byte picks the coding, the
// second how many bytes arrive at a time, the next two the limit (in units
// of 64 bytes, 0 for none); the rest is the reply. However the bytes arrive,
// the outcome and what is unpacked are the same; under a limit no more than
// one byte past it is made, and what is made is what an unlimited decoder
// makes first.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "platform/network/module/ContentDecoder.h"

namespace {
using Coding = ContentDecoder::Coding;
using Result = ContentDecoder::Result;

// A bound no input of the fuzzer's size reaches, so that a decoder "without"
// a limit still ends.
constexpr qint64 kGenerous = qint64(1) << 30;

Result Decode(Coding coding, qint64 limit, const QByteArray& reply, qsizetype step,
              QByteArray& out) {
  ContentDecoder decoder(coding, limit);
  for (qsizetype at = 0; at < reply.size(); at += step) {
    const Result result =
        decoder.Add(QByteArrayView(reply).sliced(at, std::min(step, reply.size() - at)), out);
    if (result != Result::Ok) return result;
  }
  const Result result = decoder.Finish();
  FuzzCheck(decoder.Decoded() == out.size(), "The count differs from what was unpacked");
  FuzzCheck((result == Result::Damaged) != decoder.Problem().isEmpty(),
            "Damage and its description disagree");
  return result;
}

std::string Named(Result result) { return std::to_string(int(result)); }
}  // namespace

LUMETRA_FUZZ_TARGET(content_coding) {
  if (size < 4) return;
  constexpr Coding kCodings[] = {Coding::Gzip, Coding::Deflate, Coding::Identity};
  const Coding coding = kCodings[data[0] % 3];
  const qsizetype step = qsizetype(data[1]) + 1;
  const qint64 limit = qint64(data[2] | (data[3] << 8)) * 64;
  const QByteArray reply = FuzzBytes(data + 4, size - 4);

  QByteArray whole;
  const Result once = Decode(coding, kGenerous, reply, reply.size() + 1, whole);
  QByteArray stepped;
  const Result inSteps = Decode(coding, kGenerous, reply, step, stepped);
  FuzzCheck(inSteps == once && stepped == whole,
            "In steps of " + std::to_string(step) + " the outcome is " + Named(inSteps) + " with " +
                std::to_string(stepped.size()) + " bytes, at once " + Named(once) + " with " +
                std::to_string(whole.size()));
  if (limit == 0) return;

  QByteArray limited;
  const Result cut = Decode(coding, limit, reply, step, limited);
  FuzzCheck(limited.size() <= limit + 1, "More than one byte past the limit was unpacked");
  FuzzCheck(whole.startsWith(limited), "Under a limit other bytes were unpacked");
  FuzzCheck((cut == Result::TooLarge) == (limited.size() == limit + 1),
            "The limit was passed and not told, or told and not passed");
  if (once != Result::TooLarge && whole.size() <= limit)
    FuzzCheck(cut == once && limited == whole, "A reply within the limit came out otherwise");
}
