#pragma once
// The files and folders the program keeps for itself: replaced atomically and
// durably, created owner-only, and their left-over temporary files removed.

#include <sys/stat.h>

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace OwnFiles {

// "No such file or directory (2)".
QString SystemError(int error);

// Replaces path with bytes so that a reader finds either the old file or the
// new one, and the new one survives a power loss: a new file of the given mode
// next to it ("." + its name + "." + six random characters, created
// exclusively, so never through a link), flushed, renamed over path (a link at
// path is replaced, not followed), then the folder flushed. 0, or the errno of
// the step that failed (the temporary file is then gone). *written gets the
// status of the new file.
int ReplaceFile(const QString& path, const QByteArray& bytes, mode_t mode,
                struct stat* written = nullptr);

// A test of file names.
using NameTest = std::function<bool(QStringView name)>;

// The temporary names ReplaceFile uses next to files whose names pass
// fileNames.
NameTest TemporaryNamesFor(NameTest fileNames);

// Creates the folder and every missing folder above it owner-only (0700);
// folders that exist are left as they are. 0, or the errno of the first step
// that failed.
int MakePrivateFolder(const QString& path);

// Flushes a folder's entries (a rename or a new file in it) to disk.
int SyncFolder(const QString& path);

// Removes this user's regular files directly in folder whose names match and
// whose last change is older than `before`. Links, folders and anything else
// are left alone, and a folder that is itself a link is not entered. The names
// removed.
QStringList RemoveStaleFiles(const QString& folder, const NameTest& names, const QDateTime& before);

// Reads the device to its end, but never more than limit + 1 bytes, so that a
// caller can tell a device above its limit. Memory grows with what is read:
// QIODevice::read(limit + 1) would take limit + 1 bytes at once however
// small the file.
QByteArray ReadAtMost(QIODevice& device, qint64 limit);

}  // namespace OwnFiles
