/*
 * Holds a file item as cleaned absolute path text and asks the system about it afresh in each
 * test, so an answer can be outdated once given. Name, Child and Parent work on the text alone and
 * rely on the constructor's cleaning. The tests answer false for none, while CreateAsFolder and
 * Remove raise.
 */
#include "io/FolderItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "base/RuntimeException.h"

namespace {

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// Takes the number by value, so errno is read before strerror or the string conversion can change
// it.
[[noreturn]] void RaiseErrno(int error) {
  throw IOException(QString::fromLocal8Bit(std::strerror(error)), error);
}

}  // namespace

FolderItem::FolderItem(const QString& path) {
  if (path.isEmpty()) return;
  mPath =
      QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString FolderItem::Name() const {
  // Nothing follows the root's slash, so without this its name would be empty.
  if (mPath == QLatin1String("/")) return mPath;
  return mPath.mid(mPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QUrl FolderItem::URL() const { return IsNone() ? QUrl() : QUrl::fromLocalFile(mPath); }

FolderItem FolderItem::Child(const QString& name) const {
  if (IsNone() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
    return {};
  return FolderItem(mPath == QLatin1String("/") ? mPath + name : mPath + QLatin1Char('/') + name);
}

FolderItem FolderItem::Parent() const {
  if (IsNone() || mPath == QLatin1String("/")) return {};
  qsizetype slash = mPath.lastIndexOf(QLatin1Char('/'));
  // In "/home" the slash is at 0 and the text before it is empty, which would mean none; the root
  // is returned instead.
  return FolderItem(slash <= 0 ? QStringLiteral("/") : mPath.left(slash));
}

bool FolderItem::Exists() const {
  struct stat st;
  return !IsNone() && ::lstat(Encoded(mPath).constData(), &st) == 0;
}

bool FolderItem::IsFolder() const {
  struct stat st;
  return !IsNone() && ::stat(Encoded(mPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderItem::IsFile() const {
  struct stat st;
  return !IsNone() && ::stat(Encoded(mPath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderItem::IsAlias() const {
  struct stat st;
  return !IsNone() && ::lstat(Encoded(mPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FolderItem::IsReadable() const {
  return !IsNone() && ::access(Encoded(mPath).constData(), R_OK) == 0;
}

// Follows links, and a failed stat of any kind gives 0, so 0 does not prove an empty file.
qint64 FolderItem::Length() const {
  struct stat st;
  if (IsNone() || ::stat(Encoded(mPath).constData(), &st) != 0) return 0;
  return st.st_size;
}

void FolderItem::CreateAsFolder() const {
  if (IsNone()) throw NilObjectException(QStringLiteral("The file item is none."));
  if (::mkdir(Encoded(mPath).constData(), 0777) != 0) RaiseErrno(errno);
}

void FolderItem::Remove() const {
  if (IsNone()) throw NilObjectException(QStringLiteral("The file item is none."));
  const QByteArray path = Encoded(mPath);
  struct stat st;
  // lstat looks at the link itself, so a link to a folder goes to unlink and its target stays.
  if (::lstat(path.constData(), &st) != 0) RaiseErrno(errno);
  if ((S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData())) != 0)
    RaiseErrno(errno);
}
