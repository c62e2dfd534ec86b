#pragma once
// The code of the libraries that only web connections run (Qt's network
// module, Kerberos, the proxy and TLS libraries), with their read-only data
// (symbol tables, constants), stays resident after loading them and after a
// check has ended, for the hours until the next one. Release drops this
// process's pages of it; the next check reads them back from the files.
// Linux only; elsewhere nothing is released.

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace NetworkCode {

// One mapping of /proc/self/smaps that may be released.
struct Mapping {
  quintptr start = 0;
  quintptr end = 0;
};

// Whether the library file (a path or a file name) is one only web
// connections use.
bool IsNetworkLibrary(QStringView file);
// The mappings of smaps text that hold network code or read-only data: not
// writable, of a network library and with no page written, copied or
// swapped out (so the file holds every page as it is in memory).
QList<Mapping> ReleasableMappings(const QByteArray& smaps);
// Drops the resident pages of this process's network code; the KiB dropped
// (what was resident before).
qint64 Release();

}  // namespace NetworkCode
