/*
 * Checks which mappings of a process NetworkCode may take out of memory, and that code taken out
 * still runs. The table test hands ReleasableMappings invented smaps text, so it does not depend
 * on the machine's libraries. The second test works on the running process: it uses the network
 * library, measures it through /proc/self/smaps, calls Release, measures again and then uses the
 * library once more.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>

#include "platform/network/NetworkCode.h"

namespace {

TEST(NetworkCodeTest, OnlyUnwrittenCodeOfTheNetworkLibrariesIsReleasable) {
  const struct {
    const char* what;
    const char* header;
    const char* changes;  // the mapping's written, copied or swapped-out pages
    bool releasable;
  } rows[] = {
      {"network code", "r-xp 0003d000 08:01 1 /usr/lib/x86_64-linux-gnu/libQt6Network.so.6.4.2",
       "Private_Dirty: 0 kB\nAnonymous: 0 kB\nSwap: 0 kB", true},
      {"Kerberos code", "r-xp 00011000 08:01 2 /usr/lib/x86_64-linux-gnu/libkrb5.so.3.3", "", true},
      {"a written page", "r-xp 0003d000 08:01 1 /usr/lib/libQt6Network.so.6", "Private_Dirty: 4 kB",
       false},
      {"a copied page", "r-xp 0003d000 08:01 1 /usr/lib/libQt6Network.so.6", "Anonymous: 4 kB",
       false},
      {"a swapped-out page", "r-xp 0003d000 08:01 1 /usr/lib/libQt6Network.so.6", "Swap: 4 kB",
       false},
      {"network data", "rw-p 0025f000 08:01 1 /usr/lib/libQt6Network.so.6", "", false},
      {"read-only network data", "r--p 00000000 08:01 1 /usr/lib/libQt6Network.so.6", "", true},
      {"relocated data made read-only", "r--p 0025a000 08:01 1 /usr/lib/libQt6Network.so.6",
       "Private_Dirty: 40 kB", false},
      {"a shared mapping", "r--s 00000000 08:01 1 /usr/lib/libQt6Network.so.6", "", false},
      {"other code", "r-xp 00011000 08:01 3 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6", "", false},
      {"a name that only contains one", "r-xp 00011000 08:01 3 /opt/mylibssl.so.3", "", false},
      {"the heap", "rw-p 00000000 00:00 0 [heap]", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The row's mapping is followed by an anonymous one without a path. A releasable row must
    // therefore give one result, ending at 0x7f0000010000, with the neighbour's range neither
    // joined to it nor listed.
    const QByteArray smaps = QByteArray("7f0000000000-7f0000010000 ") + row.header +
                             "\nSize: 64 kB\nRss: 12 kB\n" + row.changes +
                             "\nVmFlags: rd ex mr mw me\n"
                             "7f0000020000-7f0000021000 rw-p 00000000 00:00 0\nRss: 4 kB\n";
    const QList<NetworkCode::Mapping> found = NetworkCode::ReleasableMappings(smaps);
    ASSERT_EQ(found.size(), row.releasable ? 1 : 0);
    // A row that is not releasable has an empty list, so found[0] may not be read.
    if (!row.releasable) continue;
    EXPECT_EQ(found[0].start, quintptr(0x7f0000000000));
    EXPECT_EQ(found[0].end, quintptr(0x7f0000010000));
  }
}

// This process's resident KiB of Qt's network code.
qint64 ResidentNetworkCodeKib() {
  QFile file("/proc/self/smaps");
  // With -1 the caller's check for more than 0 fails, so an unreadable smaps is not taken for code
  // that has left memory.
  if (!file.open(QIODevice::ReadOnly)) return -1;
  qint64 rss = 0;
  bool inside = false;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // The padding between the columns is collapsed first, so "Rss:     12 kB" gives "Rss:", "12"
    // and "kB", and the number is field 1.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 6 && fields[0].contains('-') && !fields[0].endsWith(':'))
      inside = fields[1] == "r-xp" && fields[5].contains("libQt6Network.so");
    else if (inside && line.startsWith("Rss:"))
      rss += fields.value(1).toLongLong();
  }
  return rss;
}

// Used network code leaves memory with Release and runs again afterwards,
// read back from the library file.
TEST(NetworkCodeTest, ReleasedNetworkCodeLeavesMemoryAndStillRuns) {
  // The manager is destroyed before the lambda returns, so no network object is alive during
  // Release. The address is a literal and needs no lookup.
  const auto useTheNetworkModule = [] {
    QNetworkAccessManager manager;
    return QHostAddress(QStringLiteral("192.0.2.7")).toString();
  };
  EXPECT_EQ(useTheNetworkModule(), "192.0.2.7");
  const qint64 before = ResidentNetworkCodeKib();
  ASSERT_GT(before, 0);
  // More than the measured amount is allowed: the measurement counts only the r-xp pages of
  // libQt6Network, while other mappings can be releasable too.
  EXPECT_GE(NetworkCode::Release(), before);
  // This must be measured before the library is used again, because running its code brings pages
  // back, as the last check expects.
  EXPECT_EQ(ResidentNetworkCodeKib(), 0);
  EXPECT_EQ(useTheNetworkModule(), "192.0.2.7");
  EXPECT_GT(ResidentNetworkCodeKib(), 0);
}

}  // namespace
