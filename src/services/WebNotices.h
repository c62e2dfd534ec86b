#pragma once
// The maker's web notices: one long-lived connection that asks the maker's
// web service for the current notice at the end of start-up and every 12
// hours, and opens a notice window for a notice the user has neither closed
// nor ignored and that is not on screen already.

#include <QObject>
#include <QString>
#include <memory>

#include "io/HTTPSocketTQR.h"

class WebNotices : public HTTPSocketTQR {
 public:
  // The notice a reply carries.
  struct Notice {
    enum class Kind {
      Unreadable,  // empty or not XML
      None,        // no "latestnotice"
      Found,
    };
    Kind kind = Kind::Unreadable;
    qint64 uuid = 0;
    QString message;
  };

  // One notice of a page or two, with its pictures embedded: 4 MB is many
  // times that and still small.
  static constexpr qint64 kNoticeReplyLimit = 4 * 1024 * 1024;

  // Wires the connection's events to the handlers below.
  WebNotices();

  // A reply up to this many characters is read at once; a larger one on a
  // thread of its own while the main loop runs on (the checker stays busy).
  static constexpr qsizetype kReadAtOnceLimit = 256 * 1024;

  // Pure: what a reply body holds. A parse error is written to the debug log
  // by the XML reader. Safe on any thread.
  static Notice ReadReply(const QString& content);

  // The events of the connection.
  void OnHeadersReceived(const QString& url, int httpStatus);
  void OnContentReceived(const QString& url, int httpStatus, const QString& content);
  void OnError(const RuntimeException& error);

 private:
  // Opens the notice's window when it is due.
  void Show(const Notice& notice);
  // Where read replies are handed back; gone with the checker.
  std::unique_ptr<QObject> mReceiver = std::make_unique<QObject>();
};

namespace CoreWhiteLabel {
// The checker of the running program, made by the start-up.
extern std::shared_ptr<WebNotices> xWebNoticeChecker;
// Starts one notice request, or does nothing at all: no checker, a request
// already under way, or no network.
void CheckForWebNotices();
// The request's address on the maker's web service.
QString WebNoticesURL();
}  // namespace CoreWhiteLabel
