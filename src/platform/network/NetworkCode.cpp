#include "platform/network/NetworkCode.h"

#include <sys/mman.h>

#include <QFile>

namespace NetworkCode {

bool IsNetworkLibrary(QStringView file) {
  const QStringView name = file.sliced(file.lastIndexOf(u'/') + 1);
  static const char* const kLibraries[] = {
      "libQt6Network.so",  "libgssapi_krb5.so", "libkrb5.so",           "libk5crypto.so",
      "libkrb5support.so", "libcom_err.so",     "libproxy.so",          "libssl.so",
      "libcrypto.so",      "libresolv.so",      "libqopensslbackend.so"};
  for (const char* library : kLibraries)
    if (name.startsWith(QLatin1String(library))) return true;
  return false;
}

namespace {

// The Rss of each releasable mapping, with its range.
struct Candidate {
  Mapping mapping;
  qint64 rssKib = 0;
  // Pages written, copied or swapped out: any of them keeps the mapping.
  qint64 changedKib = 0;
  bool network = false;
};

// Code and read-only data ("r-xp", "r--p"): mappings the program never
// writes, apart from the relocated data it wrote before making it read-only,
// which shows as changed pages.
bool IsUnwritable(const QByteArray& permissions) {
  return permissions.size() == 4 && permissions[0] == 'r' && permissions[1] == '-' &&
         permissions[3] == 'p';
}

// "Private_Dirty:     4 kB" gives 4.
qint64 FieldKib(const QByteArray& line) {
  const qsizetype colon = line.indexOf(':');
  return line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
}

QList<Candidate> Candidates(const QByteArray& smaps) {
  QList<Candidate> found;
  Candidate current;
  bool open = false;
  const auto close = [&] {
    if (open && current.network && current.changedKib == 0) found << current;
    open = false;
  };
  for (const QByteArray& line : smaps.split('\n')) {
    // A mapping's header: "start-end perms offset dev inode [path]"; its
    // fields follow as "Name: value".
    const QList<QByteArray> fields = line.simplified().split(' ');
    const qsizetype dash = fields.value(0).indexOf('-');
    if (dash > 0 && fields.size() >= 5 && !fields[0].endsWith(':')) {
      close();
      bool startOk = false, endOk = false;
      current = {};
      current.mapping.start = fields[0].left(dash).toULongLong(&startOk, 16);
      current.mapping.end = fields[0].mid(dash + 1).toULongLong(&endOk, 16);
      const QByteArray path = fields.size() >= 6 ? fields[5] : QByteArray();
      current.network = startOk && endOk && current.mapping.end > current.mapping.start &&
                        IsUnwritable(fields[1]) && path.startsWith('/') &&
                        IsNetworkLibrary(QString::fromUtf8(path));
      open = true;
    } else if (line.startsWith("Rss:")) {
      current.rssKib = FieldKib(line);
    } else if (line.startsWith("Private_Dirty:") || line.startsWith("Anonymous:") ||
               line.startsWith("Swap:")) {
      current.changedKib += FieldKib(line);
    }
  }
  close();
  return found;
}

}  // namespace

QList<Mapping> ReleasableMappings(const QByteArray& smaps) {
  QList<Mapping> mappings;
  for (const Candidate& candidate : Candidates(smaps)) mappings << candidate.mapping;
  return mappings;
}

qint64 Release() {
  QFile file(QStringLiteral("/proc/self/smaps"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  qint64 released = 0;
  for (const Candidate& candidate : Candidates(file.readAll())) {
    // The pages were never written (a written one would show as private
    // dirty or anonymous): dropping them loses nothing, the file has them as
    // they were.
    if (::madvise(reinterpret_cast<void*>(candidate.mapping.start),
                  candidate.mapping.end - candidate.mapping.start, MADV_DONTNEED) == 0)
      released += candidate.rssKib;
  }
  return released;
}

}  // namespace NetworkCode
