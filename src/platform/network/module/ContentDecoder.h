#pragma once
// Undoes a reply's content coding as its bytes arrive, counting what they
// unpack to: a small compressed reply may unpack to gigabytes, so the count
// is cut at the owner's limit before more is made, never after.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

class ContentDecoder {
 public:
  enum class Coding { Identity, Gzip, Deflate };
  enum class Result {
    Ok,
    // The unpacked bytes passed the limit: out holds up to one byte past it.
    TooLarge,
    // Not a stream of the coding, or bytes after its end; Problem() says how.
    Damaged,
  };

  // The coding a Content-Encoding value names: none or "identity", "gzip"
  // (or "x-gzip"), "deflate"; case and spaces aside. Anything else, a list
  // of codings included, is none we asked for: nullopt.
  static std::optional<Coding> FromHeader(const QByteArray& contentEncoding);

  // limit: the most unpacked bytes accepted; 0 for no limit.
  ContentDecoder(Coding coding, qint64 limit);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Unpacks the next bytes of the reply onto out. After TooLarge or Damaged
  // nothing more is unpacked.
  Result Add(QByteArrayView input, QByteArray& out);
  // At the end of the reply: Damaged when a stream began and did not end.
  Result Finish();
  // The unpacked bytes so far.
  qint64 Decoded() const { return mDecoded; }
  QString Problem() const { return mProblem; }

 private:
  struct Stream;
  // Feeds input to the open stream until it ends or is used up; used gets
  // how much of it the stream took.
  Result Inflate(QByteArrayView input, QByteArray& out, qsizetype& used);
  Result Damage(const QString& problem);

  Coding mCoding;
  qint64 mLimit;
  qint64 mDecoded = 0;
  std::unique_ptr<Stream> mStream;
  // The first byte of a stream, kept until the second tells whether a zlib
  // header, raw deflate data or (after a gzip member) another member begins.
  QByteArray mHead;
  bool mEnded = false;
  std::optional<Result> mStopped;
  QString mProblem;
};
