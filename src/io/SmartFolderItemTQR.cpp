/*
 * Keeps a reference to a file in several forms and finds the file again from them. GetFile is the
 * centre: it returns the last file while that still holds, otherwise resolves the bookmark and
 * then works through the other forms until one names an existing item. What it finds goes to
 * UpdateFromFile, which rewrites those other forms, so a lookup also changes the reference. Create
 * fills the forms from text or from a file, and GetXML refreshes them and writes them out. The
 * access flag decides whether a reference with a bookmark may reuse its last file.
 */
#include "io/SmartFolderItemTQR.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "io/FolderItemExtension.h"
#include "io/XMLData.h"
#include "io/XMLExtension.h"

namespace {

// Each magic opens a stored record and is checked again on reading, so changing one makes records
// already saved unreadable. The newline belongs to it: the data begins right after.
const QByteArray kBookmarkMagic = "lumetra-bookmark 1\n";
const QByteArray kRelativeMagic = "lumetra-relative 1\n";

void Log(const QString& text) { CoreBasicUI::DebugLogTQR(text); }

bool StatPath(const QString& path, struct stat& st) {
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The item a path names, symbolic links followed.
FolderItem FollowAliases(const QString& path) {
  // canonicalFilePath is empty for an item that does not exist; the path is then kept as given, so
  // the result may name a missing item.
  QString canonical = QFileInfo(path).canonicalFilePath();
  return FolderItem(canonical.isEmpty() ? path : canonical);
}

// Paths must be absolute; anything else is a format the platform refuses.
std::optional<FolderItem> FromNativePath(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
  return FollowAliases(path);
}

std::optional<FolderItem> FromURL(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
  return FromNativePath(url.toLocalFile());
}

QString ShellEscaped(const QString& path) {
  QString out;
  for (QChar c : path) {
    if (!(c.isLetterOrNumber() || QStringLiteral("/._-+,@:%=").contains(c)))
      out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

std::optional<FolderItem> FromShellPath(const QString& text) {
  QString path;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The backslash is skipped and the next character taken as it is, so a doubled backslash gives
    // one. A backslash at the very end has nothing to escape and stays.
    if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) ++i;
    path += text[i];
  }
  return FromNativePath(path);
}

// With the program in /opt/app/bin, /opt/app/doc/a.txt is recorded as ../doc/a.txt, so the record
// still fits when the whole tree is moved.
QByteArray RelativeRecord(const FolderItem& file) {
  QDir base(QCoreApplication::applicationDirPath());
  return kRelativeMagic + base.relativeFilePath(file.NativePath()).toUtf8();
}

FolderItem RestoreRelativeRecord(const QByteArray& record) {
  if (!record.startsWith(kRelativeMagic) || record.size() == kRelativeMagic.size()) return {};
  QString relative = QString::fromUtf8(record.mid(kRelativeMagic.size()));
  return FolderItem(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(relative));
}

bool Usable(const QString& form) { return !form.isEmpty() && !form.contains(QChar(0)); }

}  // namespace

// The canonical path is stored, so a link given here is recorded as its target. An item with
// device 2049 and inode 77 gives the magic, then 2049, 77 and the path, each on a line of its own.
QByteArray SmartFolderItemTQR::CreateBookmarkData(const FolderItem& file) {
  struct stat st;
  QString canonical = file.IsNone() ? QString() : QFileInfo(file.NativePath()).canonicalFilePath();
  if (canonical.isEmpty() || !StatPath(canonical, st)) {
    int error = errno != 0 ? errno : ENOENT;
    throw IOException(QStringLiteral("The item could not be found; ") +
                          QString::fromLocal8Bit(std::strerror(error)),
                      error);
  }
  return kBookmarkMagic + QByteArray::number(quint64(st.st_dev)) + '\n' +
         QByteArray::number(quint64(st.st_ino)) + '\n' + canonical.toUtf8();
}

SmartFolderItemTQR::BookmarkResolution SmartFolderItemTQR::ResolveBookmarkData(
    const QByteArray& data) {
  BookmarkResolution result;
  QList<QByteArray> fields = data.mid(kBookmarkMagic.size()).split('\n');
  bool deviceOk = false;
  bool inodeOk = false;
  quint64 device = fields.size() >= 3 ? fields[0].toULongLong(&deviceOk) : 0;
  quint64 inode = fields.size() >= 3 ? fields[1].toULongLong(&inodeOk) : 0;
  if (!data.startsWith(kBookmarkMagic) || !deviceOk || !inodeOk) {
    result.failed = true;
    result.failureReason = QStringLiteral("The bookmark data is damaged.");
    result.description = QStringLiteral("It does not hold a path with its device and inode.");
    result.code = EINVAL;
    return result;
  }
  // The path is cut from the data and not taken from fields[2], because a file name may contain
  // newlines. For 2049 and 77 it starts 4 + 2 + 2 = 8 bytes after the magic, the last 2 being the
  // newlines.
  const QString path =
      QString::fromUtf8(data.mid(kBookmarkMagic.size() + fields[0].size() + fields[1].size() + 2));
  if (path.isEmpty()) return result;
  auto same = [&](const struct stat& st) {
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
  };
  struct stat st;
  const bool present = StatPath(path, st);
  if (present && same(st)) {
    result.path = path;
    return result;
  }
  // Renamed within its folder: the same device and inode under another name.
  QDir folder = QFileInfo(path).dir();
  // The folder is searched before another item at the old path is accepted: when a.txt was renamed
  // b.txt and a new a.txt written, the bookmark follows b.txt. An item moved to another folder is
  // not found here.
  if (folder.exists()) {
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
      struct stat candidate;
      QString candidatePath = folder.absoluteFilePath(name);
      if (StatPath(candidatePath, candidate) && same(candidate)) {
        result.path = candidatePath;
        result.stale = true;
        return result;
      }
    }
  }
  if (present) {
    // Replaced by another item under the same name.
    result.path = path;
    result.stale = true;
    return result;
  }
  result.failed = true;
  result.failureReason = QStringLiteral("The file could not be found.");
  result.description = QStringLiteral("Nothing with its device and inode is at its place.");
  result.code = ENOENT;
  return result;
}

SmartFolderItemTQR::~SmartFolderItemTQR() { StopAccessing(); }

void SmartFolderItemTQR::StartAccessing() {
  // Linux has no scoped access to open; the state is kept for the callers.
  if (!xSavedMacURL.isEmpty() && !AccessingBookmark) AccessingBookmark = true;
}

void SmartFolderItemTQR::StopAccessing() {
  if (AccessingBookmark) AccessingBookmark = false;
}

void SmartFolderItemTQR::ReleaseAccess() { StopAccessing(); }

FolderItem SmartFolderItemTQR::GetFile() {
  // The last file is reused without a search only while it exists and, where there is a bookmark,
  // access is open. After ReleaseAccess, or in a reference newly made from a file, the bookmark is
  // therefore resolved again.
  if (!LastFile.IsNone() && (LocateMacBookmarkData.isEmpty() || AccessingBookmark) &&
      LastFile.Exists())
    return LastFile;

  FolderItem candidate;
  if (!LocateMacBookmarkData.isEmpty()) {
    // Access is closed and the path cleared first, so a bookmark that fails below leaves neither
    // behind. Such a failure ends the search; the other forms are not tried.
    StopAccessing();
    xSavedMacURL.clear();
    BookmarkResolution resolved = ResolveBookmarkData(LocateMacBookmarkData);
    if (resolved.failed) {
      Log(QStringLiteral("SmartFolderItemTQR.GetFile failed: ") + resolved.failureReason +
          QStringLiteral("; ") + resolved.description + QStringLiteral("; ") +
          QString::number(resolved.code));
      return {};
    }
    if (resolved.path.isEmpty()) {
      Log(QStringLiteral("SmartFolderItemTQR.GetFile failed as URL was Nil."));
      return {};
    }
    xSavedMacURL = resolved.path;
    StartAccessing();
    if (auto item = FromNativePath(resolved.path)) candidate = *item;
    // A stale bookmark is written anew from the item found, so that the next lookup matches at
    // once. If that fails the old one is kept, as it still led to the item.
    if (resolved.stale && !candidate.IsNone()) {
      try {
        QByteArray fresh = CreateBookmarkData(candidate);
        if (!fresh.isEmpty()) LocateMacBookmarkData = fresh;
      } catch (const IOException&) {
      }
    }
  }
  auto missing = [&] { return candidate.IsNone() || !candidate.Exists(); };
  if (missing() && Usable(LocateURLPath))
    if (auto item = FromURL(LocateURLPath)) candidate = *item;
  if (missing() && Usable(LocateShellPath))
    if (auto item = FromShellPath(LocateShellPath)) candidate = *item;
  if (missing() && Usable(LocatePath))
    if (auto item = FromNativePath(LocatePath)) candidate = *item;
  if (missing() && !LocateRelativeData.isEmpty())
    candidate = RestoreRelativeRecord(LocateRelativeData);
  UpdateFromFile(candidate);
  if (candidate.IsNone()) StopAccessing();
  return candidate;
}

void SmartFolderItemTQR::UpdateFromFile(const FolderItem& file) {
  if (file.IsNone()) return;
  // A missing file does not displace one already known, so the stored forms keep naming that one;
  // with nothing known yet it is accepted.
  if (!file.Exists() && !LastFile.IsNone()) return;
  StopAccessing();
  LastFile = file;
  StartAccessing();
  LocateRelativeData = RelativeRecord(file);
  LocateShellPath = ShellEscaped(file.NativePath());
  LocateURLPath = file.URL().toString(QUrl::FullyEncoded);
  LocatePath = FolderItemExtension::PathTQR(file, false);
  BackupFileName = file.Name();
}

SmartFolderItemRef SmartFolderItemTQR::Create(const QString& text) {
  if (text.isEmpty()) return nullptr;
  SmartFolderItemRef reference(new SmartFolderItemTQR());
  XMLData reader = XMLData::CreateFromString(text, false);
  const bool plain = !reader.Exists();
  if (plain) {
    reference->LocateRelativeData = text.toUtf8();
    reference->LocateURLPath = text;
    reference->LocateShellPath = text;
    reference->LocatePath = text;
  } else {
    auto bytes = [&](const QString& name) {
      return QByteArray::fromPercentEncoding(reader.GetRawString(name, QString()).toUtf8());
    };
    reference->LocateRelativeData = bytes(QStringLiteral("rel_data"));
    reference->LocateURLPath = reader.GetURLDecodedString(QStringLiteral("url_path"), {}, false);
    reference->LocateShellPath =
        reader.GetURLDecodedString(QStringLiteral("shell_path"), {}, false);
    reference->BackupFileName =
        reader.GetURLDecodedString(QStringLiteral("backup_file_name"), {}, false);
    reference->LocatePath = reader.GetURLDecodedString(QStringLiteral("path"), {}, false);
    reference->LocateMacBookmarkData = bytes(QStringLiteral("mac_bookmark_data"));
  }
  FolderItem file = reference->GetFile();
  // The guesses are wiped, and UpdateFromFile writes proper forms back only for a file that
  // exists. Otherwise these forms stay empty instead of saving the raw text.
  if (plain) {
    reference->LocateRelativeData.clear();
    reference->LocateURLPath.clear();
    reference->LocateShellPath.clear();
    reference->LocatePath.clear();
    reference->LocateMacBookmarkData.clear();
  }
  reference->UpdateFromFile(file);
  return reference;
}

SmartFolderItemRef SmartFolderItemTQR::Create(const FolderItem& file) {
  if (file.IsNone()) return nullptr;
  SmartFolderItemRef reference(new SmartFolderItemTQR());
  try {
    reference->LocateMacBookmarkData = CreateBookmarkData(file);
  } catch (const IOException& error) {
    Log(QStringLiteral("SmartFolderItemTQR.Create: Error Creating Sandbox Bookmark: ") +
        error.Message());
  }
  reference->UpdateFromFile(file);
  return reference;
}

QString SmartFolderItemTQR::GetXML() {
  // GetFile may return the last file without touching the forms, so they are rewritten here before
  // being saved.
  UpdateFromFile(GetFile());
  QDomDocument document;
  QDomElement root = document.createElement(QStringLiteral("root"));
  document.appendChild(root);
  XMLExtension::SetString(root, QStringLiteral("rel_data"), LocateRelativeData, true);
  XMLExtension::SetString(root, QStringLiteral("url_path"), LocateURLPath, true);
  XMLExtension::SetString(root, QStringLiteral("shell_path"), LocateShellPath, true);
  XMLExtension::SetString(root, QStringLiteral("path"), LocatePath, true);
  XMLExtension::SetString(root, QStringLiteral("backup_file_name"), BackupFileName, true);
  XMLExtension::SetString(root, QStringLiteral("mac_bookmark_data"), LocateMacBookmarkData, true);
  return document.toString(-1);
}

QString SmartFolderItemTQR::GetFileDisplayName() {
  FolderItem file = GetFile();
  if (!file.IsNone()) return file.Name();
  return BackupFileName.isEmpty() ? QStringLiteral("unknown") : BackupFileName;
}

QString SmartFolderItemTQR::GetFileKind() {
  FolderItem file = GetFile();
  if (file.IsNone()) return QStringLiteral("unknown");
  return QMimeDatabase().mimeTypeForFile(file.NativePath()).comment();
}

QPixmap SmartFolderItemTQR::GetFileIcon(int size, const QPixmap& defaultIcon) {
  FolderItem file = GetFile();
  if (file.IsNone() || !file.Exists()) return defaultIcon;
  QPixmap icon = FolderItemExtension::IconTQR(file, size);
  return icon.isNull() ? defaultIcon : icon;
}

bool SmartFolderItemTQR::GetFileExists() {
  FolderItem file = GetFile();
  return !file.IsNone() && file.Exists();
}

SmartFolderItemRef SmartFolderItemTQR::DuplicateMe() const {
  // The last file and the access state are not copied, so the copy's first GetFile searches from
  // the forms.
  SmartFolderItemRef copy(new SmartFolderItemTQR());
  copy->LocateRelativeData = LocateRelativeData;
  copy->LocateMacBookmarkData = LocateMacBookmarkData;
  copy->LocateShellPath = LocateShellPath;
  copy->LocateURLPath = LocateURLPath;
  copy->LocatePath = LocatePath;
  copy->BackupFileName = BackupFileName;
  return copy;
}
