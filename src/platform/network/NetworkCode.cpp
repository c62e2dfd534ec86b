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
bool IsUnwritable(QByteArrayView permissions) {
  return permissions.size() == 4 && permissions[0] == 'r' && permissions[1] == '-' &&
         permissions[3] == 'p';
}

// "Private_Dirty:     4 kB" gives 4.
qint64 FieldKib(QByteArrayView line) {
  const qsizetype colon = line.indexOf(':');
  QByteArrayView value = line.sliced(colon + 1).trimmed();
  const qsizetype space = value.indexOf(' ');
  if (space >= 0) value.truncate(space);
  return value.toLongLong();
}

// The next field of a line whose fields are separated by runs of spaces.
QByteArrayView NextField(QByteArrayView line, qsizetype& at) {
  while (at < line.size() && line[at] == ' ') ++at;
  const qsizetype start = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.sliced(start, at - start);
}

// Read line by line in place: the file has hundreds of mappings of twenty
// lines each, and all but a few are passed over at their first characters.
QList<Candidate> Candidates(const QByteArray& smaps) {
  QList<Candidate> found;
  Candidate current;
  bool open = false;
  const auto close = [&] {
    if (open && current.network && current.changedKib == 0) found << current;
    open = false;
  };
  const QByteArrayView text(smaps);
  for (qsizetype at = 0; at < text.size();) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(at, end - at);
    at = end + 1;
    if (line.isEmpty()) continue;
    // A mapping's header: "start-end perms offset dev inode [path]"; its
    // fields follow as "Name: value".
    qsizetype field = 0;
    const QByteArrayView range = NextField(line, field);
    const qsizetype dash = range.indexOf('-');
    if (dash > 0 && !range.endsWith(':')) {
      const QByteArrayView permissions = NextField(line, field);
      NextField(line, field);  // offset
      NextField(line, field);  // device
      const QByteArrayView inode = NextField(line, field);
      if (inode.isEmpty()) continue;
      close();
      current = {};
      open = true;
      const QByteArrayView path = NextField(line, field);
      if (!IsUnwritable(permissions) || !path.startsWith('/')) continue;
      bool startOk = false, endOk = false;
      current.mapping.start = range.first(dash).toULongLong(&startOk, 16);
      current.mapping.end = range.sliced(dash + 1).toULongLong(&endOk, 16);
      current.network = startOk && endOk && current.mapping.end > current.mapping.start &&
                        IsNetworkLibrary(QString::fromUtf8(path));
    } else if (open && current.network) {
      if (line.startsWith("Rss:"))
        current.rssKib = FieldKib(line);
      else if (line.startsWith("Private_Dirty:") || line.startsWith("Anonymous:") ||
               line.startsWith("Swap:"))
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
