#pragma once
// The software update: one long-lived connection that asks the maker's
// update feed for the current version, reports its progress to the open
// Updates panes, stores the outcome for them, tells the user the outcome of a
// check they asked for and opens the update-available window for a newer
// version. The program never downloads or installs an update itself.

#include <QString>

#include "io/HTTPSocketTQR.h"

class HTMLViewerTQR;

class LegacyUpdateEngine : public HTTPSocketTQR {
 public:
  // Wires the connection's events to the handlers below.
  LegacyUpdateEngine();

  // True for a check the user asked for; set before every request.
  bool showAllNotices = false;
  // Checks asked of this engine so far, and whether the last was silent.
  int iChecksStarted = 0;
  bool mLastCheckSilent = false;

  // Reads one reply, shows what it calls for and returns the outcome line.
  QString ParsePage(const QString& text);

  void OnReceivingProgressed(qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData);
  void OnError(const RuntimeException& error);
  void OnContentReceived(const QString& url, int httpStatus, const QString& content);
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
