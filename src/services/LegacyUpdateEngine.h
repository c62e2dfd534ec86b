#pragma once
// The software update: one long-lived connection that asks the maker's
// update feed for the current version, reports its progress to the open
// Updates panes, stores the outcome for them, tells the user the outcome of a
// check they asked for and opens the update-available window for a newer
// version. The program never downloads or installs an update itself.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "io/HTTPSocketTQR.h"
#include "io/XMLData.h"

class HTMLViewerTQR;

class LegacyUpdateEngine : public HTTPSocketTQR {
 public:
  // The feed is a few kilobytes of XML, but its release notes may carry their
  // pictures embedded in the page (the only pictures the viewer shows), and
  // a long history of notes: 16 MB leaves room for both and no more.
  static constexpr qint64 kFeedReplyLimit = 16 * 1024 * 1024;

  // Wires the connection's events to the handlers below.
  LegacyUpdateEngine();

  // True for a check the user asked for; set before every request.
  bool showAllNotices = false;
  // Checks asked of this engine so far, and whether the last was silent.
  int iChecksStarted = 0;
  bool mLastCheckSilent = false;

  // A reply up to this many characters is read at once; a larger one is
  // parsed on a thread of its own while the main loop runs on, and the
  // engine stays busy until it has been handled.
  static constexpr qsizetype kReadAtOnceLimit = 256 * 1024;
  // Called on the thread that parses a large reply, before it parses.
  static inline std::function<void()> parsingHook;

  // Reads one reply, shows what it calls for and returns the outcome line.
  QString ParsePage(const QString& text);
  // The same for a reply parsed already.
  QString ParsePage(const QString& text, const XMLData::ParseResult& parsed);

  // bytesReceived already counts newData; totalBytes is 0 or -1 when the
  // reply did not say its length.
  void OnReceivingProgressed(qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData);
  void OnError(const RuntimeException& error);
  void OnContentReceived(const QString& url, int httpStatus, const QString& content);

 private:
  // Stores the outcome of a reply that arrived at that moment.
  void Handled(const QDateTime& arrived, const QString& outcome);
  // Where parsed replies are handed back; gone with the engine.
  std::unique_ptr<QObject> mReceiver = std::make_unique<QObject>();
};

namespace CoreBasicUI {
// What a check asked for by the user answers in a build without a service.
extern const QString kNoUpdateService;
// Starts an update check, or explains to the user why it cannot run; the
// text is not read. A build without a service never asks one.
void ShowCheckForUpdates(const QString& text, bool silent);
}  // namespace CoreBasicUI

namespace CoreWhiteLabel {
// The version-check address on the maker's web service.
QString UpdateCheckURL();
// The whole page of the release notes around the feed's HTML fragment.
QString ReleaseNotesPage(const QString& fragment);
// Shows release notes in a viewer: the page of a fragment, loaded as a
// temporary page.
void ShowReleaseNotesIn(HTMLViewerTQR* viewer, const QString& fragment);
}  // namespace CoreWhiteLabel
