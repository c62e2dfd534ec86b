#pragma once
// The base of every web request: GET and POST over HTTPS only (each "http:"
// of an address becomes "https:"), a 60-second timeout unless the caller
// gives one, form-encoded bodies, a busy flag owners test before starting a
// request, and a close after which no reply reaches the owner.
//
// Owners implement the events they want by setting the functions in Events;
// an event left empty is skipped.

#include <QString>
#include <functional>

#include "base/Dictionary.h"
#include "io/UrlConnection.h"

class HTTPSocketTQR : public UrlConnection {
 public:
  struct EventHandlers {
    std::function<void(const RuntimeException& error)> Error;
    std::function<void(const QString& url, int httpStatus)> HeadersReceived;
    // True when the owner filled in the credentials.
    std::function<bool(const QString& realm, QString& name, QString& password)>
        AuthenticationRequested;
    std::function<void(qint64 bytesSent, qint64 bytesLeft)> SendingProgressed;
    // newData is passed as it arrived, unconverted.
    std::function<void(qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData)>
        ReceivingProgressed;
    // The body as UTF-8 text, whatever encoding it came in.
    std::function<void(const QString& url, int httpStatus, const QString& content)> ContentReceived;
    std::function<void(const QString& url, int httpStatus, const FolderItem& file)> FileReceived;
  };

  static constexpr int kDefaultTimeoutSeconds = 60;

  // Closes the connection unless it was closed already.
  ~HTTPSocketTQR() override;

  EventHandlers Events;
  // True from the start of an asynchronous Get until its reply or failure
  // has been delivered, and for the duration of a Post call.
  bool LikelyBusy = false;

  // From now on no event of the connection reaches the owner; the running
  // request is cancelled.
  virtual void CloseTQR();

  // For an owner that finishes a reply later (after reading it on another
  // thread): called from its ContentReceived handler, it keeps LikelyBusy
  // set after the handler returns, until ReplyHandled.
  void KeepBusyAfterReply() { mKeepBusy = true; }
  void ReplyHandled() { LikelyBusy = false; }

  virtual void Get(const QString& url);
  virtual void Get(const QString& url, const FolderItem& file);
  virtual void Get(const QString& url, const FolderItem& file, int timeoutSeconds);
  // Synchronous: the body, or empty text after a failure handed to Error.
  virtual QString Get(const QString& url, int timeoutSeconds);
  // Posts whatever content was set before, normally by SetFormData.
  virtual void Post(const QString& url);
  virtual void Post(const QString& url, const FolderItem& file);
  virtual void Post(const QString& url, const FolderItem& file, int timeoutSeconds);
  virtual void Post(const QString& url, int timeoutSeconds);

  // The entries as an application/x-www-form-urlencoded body, in the
  // dictionary's order; keys and values are sent as UTF-8.
  virtual void SetFormData(const DictionaryRef& form);
  // Every "http:", in any letter case, replaced by "https:".
  virtual QString EnsureHTTPS(const QString& url);

 protected:
  void Error(const RuntimeException& error) override;
  void HeadersReceived(const QString& url, int status) override;
  bool AuthenticationRequested(const QString& realm, QString& name, QString& password) override;
  void SendingProgressed(qint64 bytesSent, qint64 bytesLeft) override;
  void ReceivingProgressed(qint64 bytesReceived, qint64 totalBytes,
                           const QByteArray& newData) override;
  void ContentReceived(const QString& url, int status, const EncodedText& content) override;
  void FileReceived(const QString& url, int status, const FolderItem& file) override;

 private:
  // A failed start of an asynchronous request; handleIO also hands
  // input/output failures to Error.
  void StartAsync(const QString& method, const QString& url, const FolderItem* file,
                  int timeoutSeconds, bool handleIO);
  void RaiseError(const RuntimeException& error);

  bool WillBeDestroyed = false;
  bool mKeepBusy = false;
};
