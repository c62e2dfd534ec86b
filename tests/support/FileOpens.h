#pragma once
// What a test sees of the files the code under it opens.

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <thread>

// Names the open calls of the watched folders' files, as inotify reports them.
class OpenWatch {
 public:
  explicit OpenWatch(const QStringList& folders) : mFd(inotify_init1(IN_NONBLOCK)) {
    for (const QString& folder : folders)
      inotify_add_watch(mFd, QFile::encodeName(folder).constData(), IN_OPEN);
  }
  ~OpenWatch() { close(mFd); }
  QStringList Opened() const {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(mFd, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names << QFile::decodeName(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    return names;
  }

 private:
  int mFd;
};

// A FIFO nobody writes to, which a reader's open would block on. Should
// anything open it, a writer's coming and going lets the reader go on, so
// that a test fails rather than hangs.
class UnblockedFifo {
 public:
  explicit UnblockedFifo(const QString& path)
      : mPath(QFile::encodeName(path)), mMade(mkfifo(mPath.constData(), 0600) == 0) {
    mUnblock = std::thread([this] {
      while (!mDone) {
        const int fd = open(mPath.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~UnblockedFifo() {
    mDone = true;
    mUnblock.join();
  }
  bool Made() const { return mMade; }

 private:
  const QByteArray mPath;
  const bool mMade;
  std::atomic<bool> mDone = false;
  std::thread mUnblock;
};

// Markup that names the file %1 as a page's style sheet, import or
// background, which Qt's own document would open.
inline QStringList MarkupNamingAFile() {
  return {
      QStringLiteral("<p style=\"background-image:url(%1)\">styled</p>"),
      QStringLiteral("<style>@import url(\"%1\");</style>"),
      QStringLiteral("<link rel=\"stylesheet\" href=\"%1\"/>"),
      QStringLiteral("<table background=\"%1\"><tr><td>cell</td></tr></table>"),
  };
}
