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

// Whether text is what mkstemp and mkdtemp put for "XXXXXX": six letters or
// digits.
bool IsMadeNamePart(QStringView text);

// Takes an flock(2) on what fd opened, made at path just now (mkstemp,
// mkdtemp), so that a later start's sweep (RemoveUnheld) leaves it alone for
// as long as fd stays open; then checks that path still names it. False when
// a sweep took it in between: the caller makes another. On a file system
// without locks it goes on unheld, and the sweep goes by age there.
bool Hold(int fd, const QByteArray& path);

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

// Removes what runs left directly in folder that no process holds (Hold) any
// more: the regular files and the folders (with the files in them) of the
// user (Owner()) whose names match. Where the file system keeps no locks,
// only those whose last change is older than `before`. Links and anything
// else are left alone, and a folder that is itself a link is not entered.
// A few system calls for each name that matches, none for the others. The
// names removed.
QStringList RemoveUnheld(const QString& folder, const NameTest& names, const QDateTime& before);

// The user whose left-over files are removed: this process's; tests name
// another.
std::function<uid_t()>& Owner();

// Reads the device to its end, but never more than limit + 1 bytes, so that a
// caller can tell a device above its limit. Memory grows with what is read:
// QIODevice::read(limit + 1) would take limit + 1 bytes at once however
// small the file.
QByteArray ReadAtMost(QIODevice& device, qint64 limit);

}  // namespace OwnFiles
