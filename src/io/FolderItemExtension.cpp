/*
 * Turns names, paths and byte counts into file items and display text, and finds or reserves
 * temporary files. The support-file look-up is built on the two folder walks, and temporary names
 * are built with the same name helpers callers use. Failed walks and reservations come back as
 * none, so callers must test the result. Passing none where a path is required raises instead, as
 * in PathTQR and BundleTQR.
 */
#include "io/FolderItemExtension.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <cmath>
#include <optional>

#include "BuildInfo.h"
#include "foundation/GlobalMethods.h"
#include "io/Bundle.h"
#include "io/FolderItemExtensionInternal.h"
#include "platform/filemanager/FileManager.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/workspace/Workspace.h"

namespace FolderItemExtension {

using namespace Internal;

// ---- Support folder and sub-folders

FolderItem GetSubFolderItemTQR(const FolderItem& base, const QStringList& names) {
  if (base.IsNone()) return {};
  FolderItem item = base;
  for (const QString& name : names) {
    item = item.Child(name);
    if (item.IsNone()) return {};
  }
  // Only the parent of the final item is tested; missing folders further up show through it. With
  // no names the item is base itself, so the root gives none here because it has no parent.
  FolderItem parent = item.Parent();
  if (parent.IsNone() || !parent.Exists()) return {};
  return item;
}

FolderItem GetSubFolderItemTQR(bool create, const FolderItem& base, const QStringList& names) {
  if (!create) return GetSubFolderItemTQR(base, names);
  if (base.IsNone()) return {};
  // With create, an empty list returns base untested, unlike the other walk, which wants its
  // parent to exist.
  if (names.isEmpty()) return base;
  FolderItem current = base;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    FolderItem child = current.Child(name);
    if (child.IsNone()) return {};
    // The last item is returned before any test, because only the caller knows whether it is to
    // become a file or a folder.
    if (i == names.size() - 1) return child;
    // Exists also counts a dangling link, which then fails IsFolder, so the walk stops here
    // instead of trying to make a folder over the link.
    if (child.Exists()) {
      if (!child.IsFolder()) {
        DebugLog(child.NativePath() +
                 " is a file not a folder and there is more traversing to do.");
        return {};
      }
    } else {
      try {
        child.CreateAsFolder();
      } catch (const IOException& e) {
        DebugLog("Failed to create required sub folder " + name + " in: " + child.NativePath() +
                 "; Error: " + e.Message());
        return {};
      }
      if (!child.Exists() || !child.IsFolder()) {
        DebugLog("Failed to create required sub folder " + name + " in: " + child.NativePath());
        return {};
      }
    }
    current = child;
  }
  return {};
}

FolderItem GetLocalSupportFileTQR(bool create, bool userLevel, const QStringList& names) {
  const SpecialFolders& folders = Platform::specialFolders();
  if (userLevel) {
    FolderItem support =
        GetSubFolderItemTQR(create, FolderItem(folders.ApplicationData()),
                            QStringList{QString::fromLatin1(BuildInfo::kBundleIdentifier)});
    return GetSubFolderItemTQR(create, support, names);
  }
  if (create)
    throw UnsupportedOperationException(
        "It is not possible to create missing folders within the App Bundle. Remind the develoepr "
        "they need to update their code.");
  FolderItem resources(folders.Resources());
  FolderItem beside(folders.BesideExecutable());
  FolderItem result;
  if (!resources.IsNone() && resources.Exists()) result = GetSubFolderItemTQR(resources, names);
  // The place beside the executable is tried when the resources hold no such item. Its result
  // replaces the earlier one even when it is none, and the item returned may not exist, so callers
  // still test Exists.
  if ((result.IsNone() || !result.Exists()) && !beside.IsNone() && beside.Exists())
    result = GetSubFolderItemTQR(beside, names);
  return result;
}

// ---- File names, paths and temporary items

QString FileExtension(const QString& name, bool withDot) {
  if (!name.contains(QLatin1Char('.'))) return {};
  QStringList parts = name.split(QLatin1Char('.'));
  // "notes." splits into "notes" and an empty part, which counts as an extension: the result is
  // empty, or "." with the dot.
  if (!HasExtension(parts)) return {};
  return withDot ? QLatin1Char('.') + parts.last() : parts.last();
}

QString FileNameWithoutExtension(const QString& name) {
  QStringList parts = name.split(QLatin1Char('.'));
  if (!HasExtension(parts)) return name;
  parts.removeLast();
  return parts.join(QLatin1Char('.'));
}

QString FileNameWithNewExtension(const QString& name, const QString& newExtension) {
  // No dot is added here, so the new extension must bring its own. With ".txt" the stem is cut to
  // 251 characters.
  return FittedName(FileNameWithoutExtension(name), newExtension);
}

QString CleanFileName(const QString& name) {
  QString result = name;
  // One character replaces one, so the length stays the same. The names "." and ".." pass through
  // unchanged, and Child later refuses them.
  for (QChar c : QStringLiteral(":/\\*<>|?\"")) result.replace(c, QLatin1Char('_'));
  return result;
}

QString PathTQR(const FolderItem& file, bool tilde) {
  if (file.IsNone()) throw NilObjectException(QStringLiteral("The file item is none."));
  const QString path = file.NativePath();
  if (path.isEmpty()) {
    DebugLog("Failed to get native path for file: " + path);
    return {};
  }
  if (!tilde) return path;
  FolderItem home = GlobalMethods::UserHomeActualTQR();
  if (home.IsNone() || !home.Exists()) return path;
  // The call with tilde off returns before it looks up the home folder, so this goes only one
  // level deep.
  const QString homePath = PathTQR(home, false);
  if (homePath.isEmpty()) return path;
  // Linux paths are case-sensitive: /home/Ann is not inside /home/ann.
  if (!path.startsWith(homePath, Qt::CaseSensitive)) return path;
  if (path.size() == homePath.size()) return QStringLiteral("~/");
  // A shared beginning is not enough: with the home /home/ann, the path /home/annex also starts
  // with it, but the next character is "e" and the path is returned whole.
  if (path[homePath.size()] != QLatin1Char('/')) return path;
  return QStringLiteral("~/") + path.mid(homePath.size() + 1);
}

QString UNIXPathToAbsoluteTQR(const QString& path) {
  if (!path.startsWith(QLatin1Char('~'))) return path;
  FolderItem home = GlobalMethods::UserHomeActualTQR();
  if (home.IsNone())
    throw NilObjectException(QStringLiteral("The home folder could not be found."));
  // Only the "~" is dropped and the slash after it is kept: "~/notes" with the home /home/ann
  // becomes /home/ann/notes.
  return home.NativePath() + path.mid(1);
}

FolderItem UNIXPathToFolderItemTQR(const QString& path) {
  return FolderItem(UNIXPathToAbsoluteTQR(path));
}

QPixmap IconTQR(const FolderItem& file, int size) {
  if (file.IsNone() || !file.Exists()) return {};
  QIcon icon = QFileIconProvider().icon(QFileInfo(file.NativePath()));
  if (icon.isNull()) return {};
  QPixmap picture = icon.pixmap(size, size);
  if (picture.isNull()) return {};
  // An icon may hold no picture as large as asked, so it is scaled here. Proportions are kept, so
  // a picture that is not square ends with one side shorter than size.
  if (picture.width() != size || picture.height() != size)
    picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

std::shared_ptr<Bundle> BundleTQR(const FolderItem& file) {
  if (file.IsNone()) throw NilObjectException(QStringLiteral("There is no bundle folder."));
  return std::make_shared<Bundle>(file);
}

void RevealTQR(const FolderItem& file) {
  Workspace& workspace = Platform::workspace();
  if (file.IsNone() || !file.Exists()) {
    workspace.Beep();
    return;
  }
  try {
    workspace.RevealInFileManager(file.NativePath());
  } catch (const PlatformException& e) {
    DebugLog(e.Message());
    workspace.Beep();
  }
}

namespace {

// 20 characters of a-z and 0-9.
QString RandomName(QRandomGenerator& generator) {
  // bounded(36) gives 0 to 35, matching 26 letters and 10 digits; the number and the alphabet must
  // change together.
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString name;
  for (int i = 0; i < 20; ++i) name += QLatin1Char(kAlphabet[generator.bounded(36)]);
  return name;
}

// Before the shared generator exists: the name the system's temporary-file
// service hands out.
QString SystemTemporaryName() {
  // The object removes its file when it goes out of scope, so only the name outlives this function
  // and the caller still has to claim it.
  QTemporaryFile file(Platform::specialFolders().Temporary() +
                      QStringLiteral("/XXXXXXXXXXXXXXXXXXXX"));
  if (file.open()) return QFileInfo(file.fileName()).fileName();
  return RandomName(*QRandomGenerator::system());
}

QString RandomTemporaryName() {
  if (!GlobalMethods::MasterRandom) return SystemTemporaryName();
  return RandomName(*GlobalMethods::MasterRandom);
}

// A name drawn this many times without finding a free one means the random
// part no longer reaches the name (an extension of 255 characters); give up
// instead of looping for ever.
constexpr int kMaxTemporaryNameAttempts = 1000;

}  // namespace

FolderItem GetTempFolderItemTQR(bool reserve, const QString& extension, const FolderItem& parent) {
  FolderItem folder = parent.IsNone() ? FolderItem(Platform::specialFolders().Temporary()) : parent;
  if (folder.IsNone() || !folder.Exists() || !folder.IsFolder()) return {};
  FolderItem item;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kMaxTemporaryNameAttempts) return {};
    QString name = QStringLiteral("TQRTemp-") + RandomTemporaryName();
    // The prefix and random part make 28 characters, so an extension longer than 227 starts to cut
    // into the random part. Cleaning keeps the dot but turns a slash into "_", which Child would
    // otherwise refuse.
    if (!extension.isEmpty()) name = FileNameWithNewExtension(name, CleanFileName(extension));
    item = folder.Child(name);
    if (item.IsNone()) return {};
    if (!item.Exists()) break;
  }
  // Without reserve the name was only free at the moment of the test; another process may take it
  // before the caller does.
  if (!reserve) return item;
  bool created = false;
  try {
    // The exclusive open settles who owns the name, as the Exists test above cannot. Mode 0600
    // keeps the file to its owner.
    int fd = CreateExclusive(item.NativePath(), 0600);
    created = true;
    if (::close(fd) != 0) throw ErrnoException(errno);
  } catch (const RuntimeException&) {
    // Only a file this call made is removed: a name taken meanwhile belongs
    // to someone else.
    if (created && item.Exists()) {
      try {
        item.Remove();
      } catch (const IOException&) {
      }
    }
    return {};
  }
  return item;
}

QString FormatFileSize(double bytes, int unit, bool keepDecimal) {
  // Exactly -1 is the mark for no size; other negative numbers are formatted with their sign.
  if (bytes == -1) return QStringLiteral("--");
  struct Scale {
    double base;
    int steps;
    const char* suffix;  // nullptr: the byte form
    bool oneDecimal;
  };
  static const char* const kDecimal[] = {nullptr, " KB", " MB", " GB", " TB", " PB"};
  static const char* const kBinary[] = {nullptr, " KiB", " MiB", " GiB", " TiB", " PiB"};
  // The unit is picked by magnitude, so -2000 is scaled to KB just as 2000 is.
  const double size = std::fabs(bytes);
  Scale scale{};
  switch (unit) {
    case 0:
    case -1: {
      const double base = unit == 0 ? 1000.0 : 1024.0;
      int steps = 0;
      // For 1,500,000 by 1,000 the limits 1,000 and 1,000,000 are reached and 1,000,000,000 is
      // not: two steps, giving 1.5 and MB. The stop at 5 keeps the index inside the suffix tables,
      // so larger sizes stay in PB.
      for (double limit = base; steps < 5 && size >= limit; limit *= base) ++steps;
      scale = {base, steps, (unit == 0 ? kDecimal : kBinary)[steps], unit == -1 || steps > 0};
      break;
    }
    case 1:
      scale = {1, 0, nullptr, false};
      break;
    case 2:
    case 4:
    case 6:
    case 8:
      // Even units halve to the number of divisions, so 6 gives 3 and GB; odd ones drop one first,
      // so 7 gives 3 and GiB.
      scale = {1000.0, unit / 2, kDecimal[unit / 2], true};
      break;
    case 3:
    case 5:
    case 7:
    case 9:
      scale = {1024.0, (unit - 1) / 2, kBinary[(unit - 1) / 2], true};
      break;
    default:
      return {};
  }
  double value = bytes;
  for (int i = 0; i < scale.steps; ++i) value /= scale.base;
  QString text = QLocale().toString(value, 'f', scale.oneDecimal ? 1 : 0);
  if (scale.suffix)
    text += QLatin1String(scale.suffix);
  else
    text += value == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes");
  if (!text.contains(QLatin1Char('.'))) return text;
  if (keepDecimal) {
    // The blank in the search ties the match to the end of the number: "10.0 MB" becomes "10 MB",
    // while "1.5 MB" keeps its decimal.
    qsizetype at = text.indexOf(QStringLiteral(".0 "));
    if (at >= 0) text.replace(at, 3, QStringLiteral(" "));
    return text;
  }
  return text.section(QLatin1Char('.'), 0, 0) + QLatin1Char(' ') +
         text.section(QLatin1Char(' '), 1, 1);
}

}  // namespace FolderItemExtension
