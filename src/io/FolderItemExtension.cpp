#include "io/FolderItemExtension.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "BuildInfo.h"
#include "foundation/DebugLog.h"
#include "foundation/GlobalMethods.h"
#include "foundation/RuntimeException.h"
#include "foundation/TextCharacters.h"
#include "platform/filemanager/FileManager.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/systemlog/SystemLog.h"
#include "platform/workspace/Workspace.h"

namespace FolderItemExtension {
namespace {

const QString kLF = QStringLiteral("\n");

void DebugLog(const QString& text) { CoreBasicUI::DebugLogTQR(text); }
void SystemLogOnly(const QString& text) { Platform::systemLog().Write(text); }
void ShowMessage(const QString& text) { Platform::plainMessageBox().Show(text); }

IOException ErrnoException(int error) {
  if (error == 0) error = EIO;
  return IOException(QString::fromLocal8Bit(std::strerror(error)), error);
}

// Opens a file that must not exist yet. O_EXCL also refuses a link lying in
// wait at the path, so nothing is ever written through one.
int CreateExclusive(const QString& path, mode_t mode) {
  int fd = ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw ErrnoException(errno);
  return fd;
}

struct DescriptorGuard {
  int fd = -1;
  ~DescriptorGuard() { Close(); }
  int Close() {
    int result = fd >= 0 ? ::close(fd) : 0;
    fd = -1;
    return result;
  }
};

void WriteAll(QIODevice& stream, const QByteArray& bytes) {
  errno = 0;
  if (stream.write(bytes) != bytes.size()) throw ErrnoException(errno);
}

// The stem cut so that stem and extension together stay within the 255
// characters a file name may hold.
QString FittedName(const QString& stem, const QString& extension) {
  return TextCharacters::Left(stem, 255 - TextCharacters::Count(extension)) + extension;
}

// Splits at every "."; a name whose only dot is its first character has no
// extension.
bool HasExtension(const QStringList& parts) {
  return parts.size() >= 2 && !(parts.size() == 2 && parts[0].isEmpty());
}

}  // namespace

// ---- Support folder and sub-folders

FolderItem GetSubFolderItemTQR(const FolderItem& base, const QStringList& names) {
  if (base.IsNone()) return {};
  FolderItem item = base;
  for (const QString& name : names) {
    item = item.Child(name);
    if (item.IsNone()) return {};
  }
  FolderItem parent = item.Parent();
  if (parent.IsNone() || !parent.Exists()) return {};
  return item;
}

FolderItem GetSubFolderItemTQR(bool create, const FolderItem& base, const QStringList& names) {
  if (!create) return GetSubFolderItemTQR(base, names);
  if (base.IsNone()) return {};
  if (names.isEmpty()) return base;
  FolderItem current = base;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    FolderItem child = current.Child(name);
    if (child.IsNone()) return {};
    if (i == names.size() - 1) return child;
    if (child.Exists()) {
      if (!child.IsFolder()) {
        DebugLog(child.NativePath() + " is a file not a folder and there is more traversing to do.");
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
    FolderItem support = GetSubFolderItemTQR(create, FolderItem(folders.ApplicationData()),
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
  if ((result.IsNone() || !result.Exists()) && !beside.IsNone() && beside.Exists())
    result = GetSubFolderItemTQR(beside, names);
  return result;
}

// ---- File names, paths and temporary items

QString FileExtension(const QString& name, bool withDot) {
  if (!name.contains(QLatin1Char('.'))) return {};
  QStringList parts = name.split(QLatin1Char('.'));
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
  return FittedName(FileNameWithoutExtension(name), newExtension);
}

QString CleanFileName(const QString& name) {
  QString result = name;
  for (QChar c : QStringLiteral(":/\\*<>|?\""))
    result.replace(c, QLatin1Char('_'));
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
  const QString homePath = PathTQR(home, false);
  if (homePath.isEmpty()) return path;
  // Linux paths are case-sensitive: /home/Ann is not inside /home/ann.
  if (!path.startsWith(homePath, Qt::CaseSensitive)) return path;
  if (path.size() == homePath.size()) return QStringLiteral("~/");
  if (path[homePath.size()] != QLatin1Char('/')) return path;
  return QStringLiteral("~/") + path.mid(homePath.size() + 1);
}

QString UNIXPathToAbsoluteTQR(const QString& path) {
  if (!path.startsWith(QLatin1Char('~'))) return path;
  FolderItem home = GlobalMethods::UserHomeActualTQR();
  if (home.IsNone()) throw NilObjectException(QStringLiteral("The home folder could not be found."));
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
  if (picture.width() != size || picture.height() != size)
    picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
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
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString name;
  for (int i = 0; i < 20; ++i) name += QLatin1Char(kAlphabet[generator.bounded(36)]);
  return name;
}

// Before the shared generator exists: the name the system's temporary-file
// service hands out.
QString SystemTemporaryName() {
  QTemporaryFile file(Platform::specialFolders().Temporary() + QStringLiteral("/XXXXXXXXXXXXXXXXXXXX"));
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
    if (!extension.isEmpty()) name = FileNameWithNewExtension(name, CleanFileName(extension));
    item = folder.Child(name);
    if (item.IsNone()) return {};
    if (!item.Exists()) break;
  }
  if (!reserve) return item;
  bool created = false;
  try {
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
  if (bytes == -1) return QStringLiteral("--");
  struct Scale {
    double base;
    int steps;
    const char* suffix;  // nullptr: the byte form
    bool oneDecimal;
  };
  static const char* const kDecimal[] = {nullptr, " KB", " MB", " GB", " TB", " PB"};
  static const char* const kBinary[] = {nullptr, " KiB", " MiB", " GiB", " TiB", " PiB"};
  const double size = std::fabs(bytes);
  Scale scale{};
  switch (unit) {
    case 0:
    case -1: {
      const double base = unit == 0 ? 1000.0 : 1024.0;
      int steps = 0;
      for (double limit = base; steps < 5 && size >= limit; limit *= base) ++steps;
      scale = {base, steps, (unit == 0 ? kDecimal : kBinary)[steps], unit == -1 || steps > 0};
      break;
    }
    case 1: scale = {1, 0, nullptr, false}; break;
    case 2: case 4: case 6: case 8:
      scale = {1000.0, unit / 2, kDecimal[unit / 2], true};
      break;
    case 3: case 5: case 7: case 9:
      scale = {1024.0, (unit - 1) / 2, kBinary[(unit - 1) / 2], true};
      break;
    default: return {};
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
    qsizetype at = text.indexOf(QStringLiteral(".0 "));
    if (at >= 0) text.replace(at, 3, QStringLiteral(" "));
    return text;
  }
  return text.section(QLatin1Char('.'), 0, 0) + QLatin1Char(' ') + text.section(QLatin1Char(' '), 1, 1);
}

// ---- Text files and encodings

void WriteEncodingBitsTQR(QIODevice& stream, const EncodedText& text) {
  switch (text.encoding) {
    case TextEncoding::UTF16BE:
    case TextEncoding::UTF16LE:
    case TextEncoding::UTF32BE:
    case TextEncoding::UTF32LE:
      WriteAll(stream, TextEncodings::ByteOrderMark(text.encoding));
      break;
    case TextEncoding::UTF16:
      // Unstated byte order is written in this machine's little-endian order.
      WriteAll(stream, TextEncodings::ByteOrderMark(TextEncoding::UTF16LE));
      break;
    default: break;  // UTF-8 and the others carry no mark
  }
}

TextEncoding ReadEncodingBitsTQR(QIODevice* stream) {
  if (!stream) return TextEncoding::None;
  stream->seek(0);
  const QByteArray head = stream->read(4);
  stream->seek(0);
  auto starts = [&](const char* mark, int length) {
    return head.size() >= length && std::memcmp(head.constData(), mark, length) == 0;
  };
  struct Mark {
    const char* bytes;
    int length;
    TextEncoding encoding;
  };
  static const Mark kMarks[] = {
      {"\xFF\xFE\x00\x00", 4, TextEncoding::UTF32LE}, {"\x00\x00\xFE\xFF", 4, TextEncoding::UTF32BE},
      {"\xFF\xFE", 2, TextEncoding::UTF16LE},         {"\xFE\xFF", 2, TextEncoding::UTF16BE},
      {"\xEF\xBB\xBF", 3, TextEncoding::UTF8},
  };
  for (const Mark& mark : kMarks) {
    if (starts(mark.bytes, mark.length)) {
      stream->seek(mark.length);
      return mark.encoding;
    }
  }
  // UTF-16 without a mark: most of one side's bytes are zero, almost none of
  // the other's.
  const qint64 count = std::min<qint64>(stream->size(), 256);
  if (count < 8) return TextEncoding::None;
  const QByteArray sample = stream->read(count);
  stream->seek(0);
  qint64 evenZeros = 0, oddZeros = 0;
  for (qsizetype i = 0; i < sample.size(); ++i)
    if (sample[i] == '\0') ++(i % 2 == 0 ? evenZeros : oddZeros);
  const qint64 half = count / 2, threshold = half * 3 / 4, limit = half / 8;
  if (evenZeros >= threshold && oddZeros <= limit) return TextEncoding::UTF16BE;
  if (oddZeros >= threshold && evenZeros <= limit) return TextEncoding::UTF16LE;
  return TextEncoding::None;
}

EncodedText ReadRemainderTQR(QIODevice* stream, TextEncoding encoding) {
  if (!stream) return {};
  // To the end, not to the reported length: system files such as those in
  // /proc report 0 bytes and still have content.
  errno = 0;
  QByteArray bytes = stream->readAll();
  auto* file = qobject_cast<QFileDevice*>(stream);
  if (file && file->error() == QFileDevice::ReadError) throw ErrnoException(errno);
  if (bytes.isEmpty()) return {};
  return {bytes, encoding};
}

TextEncoding DetectTextEncodingTQR(const QByteArray& bytes, TextEncoding bomEncoding) {
  if (bomEncoding != TextEncoding::None) return bomEncoding;
  if (bytes.isEmpty() || TextEncodings::IsValid(bytes, TextEncoding::UTF8)) return TextEncoding::UTF8;
  return TextEncodings::kSystemDefault;
}

namespace {

bool IsWideEncoding(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF16:
    case TextEncoding::UTF16LE:
    case TextEncoding::UTF16BE:
    case TextEncoding::UTF32LE:
    case TextEncoding::UTF32BE: return true;
    default: return false;
  }
}

// CR LF, a lone CR and a lone LF all become LF, in the text's own encoding.
EncodedText NormaliseLineEndings(const EncodedText& text) {
  if (IsWideEncoding(text.encoding)) {
    QString characters = text.ToString();
    characters.replace(QStringLiteral("\r\n"), kLF).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return {TextEncodings::Encode(characters, text.encoding), text.encoding};
  }
  // Byte-wise for ASCII-based encodings, so bytes that are not valid in the
  // label's encoding pass through untouched.
  QByteArray bytes = text.bytes;
  bytes.replace("\r\n", "\n").replace('\r', '\n');
  return {bytes, text.encoding};
}

void ReportUnreadable(const QString& detail, bool showErrors) {
  const QString message = "The chosen file cannot be read." + kLF + kLF + detail;
  DebugLog(message);
  if (showErrors) ShowMessage(message);
}

}  // namespace

bool ReadContentsSmartTQR(const FolderItem& file, EncodedText& text, TextEncoding encoding,
                          bool showErrors, bool normaliseLineEndings, bool convertToUTF8,
                          bool raw) {
  text = {};
  // Only regular files: a pipe or a device could block or never end.
  if (file.IsNone() || !file.Exists() || !file.IsReadable() || !file.IsFile()) {
    ReportUnreadable(QStringLiteral("ReadContentsSmartTQR() failed as the file was not found or readable."),
                     showErrors);
    return false;
  }
  TextEncoding bomEncoding = TextEncoding::None;
  EncodedText content;
  try {
    QFile stream(file.NativePath());
    if (!stream.open(QIODevice::ReadOnly)) throw ErrnoException(errno);
    if (!raw) bomEncoding = ReadEncodingBitsTQR(&stream);
    content = ReadRemainderTQR(&stream, TextEncoding::None);
  } catch (const IOException&) {
    ReportUnreadable(QStringLiteral("Please ensure you have adequate permissions to access this file."),
                     showErrors);
    return false;
  }
  if (raw) {
    text = content;
    return true;
  }
  const TextEncoding chosen =
      encoding != TextEncoding::None ? encoding : DetectTextEncodingTQR(content.bytes, bomEncoding);
  text = {content.bytes, chosen};
  if (convertToUTF8 && text.encoding != TextEncoding::UTF8)
    text = TextEncodings::Convert(text, TextEncoding::UTF8);
  if (normaliseLineEndings) text = NormaliseLineEndings(text);
  return true;
}

// ---- Atomic file save

bool SaveInfoToFileTQR(const FolderItem& file, const QString& text, bool showErrors, bool noBOM) {
  return SaveInfoToFileTQR(file, EncodedText::FromString(text), showErrors, noBOM);
}

bool SaveInfoToFileTQR(const FolderItem& file, const EncodedText& text, bool showErrors,
                       bool noBOM) {
  FolderItem temporary = GetTempFolderItemTQR(false, QString(), FolderItem());
  if (temporary.IsNone()) {
    if (showErrors)
      ShowMessage("Failed to save out file content as the temporary folder could not be found." +
                  kLF + kLF + "Please report this error to us.");
    return false;
  }
  bool created = false;
  try {
    // Private to the user while it waits in the shared temporary folder.
    int fd = CreateExclusive(temporary.NativePath(), 0600);
    created = true;
    // Closed by hand below, so that an error of close(2) is seen.
    DescriptorGuard guard{fd};
    QFile stream;
    if (!stream.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
      throw ErrnoException(errno);
    if (!noBOM) WriteEncodingBitsTQR(stream, text);
    WriteAll(stream, text.bytes);
    stream.close();
    if (guard.Close() != 0) throw ErrnoException(errno);
  } catch (const IOException& e) {
    if (created && temporary.Exists()) {
      try {
        temporary.Remove();
      } catch (const IOException&) {
        DebugLog("Failed to remove existing folder item: " + temporary.NativePath());
      }
    }
    const QString message = "There was en error writing to the destination file." + kLF + kLF +
                            "Error Number: " + QString::number(e.ErrorNumber()) + kLF +
                            "Error Message: " + e.Message();
    if (showErrors)
      ShowMessage(message);
    else
      DebugLog(message);
    return false;
  }
  return ApplyTempFile(temporary, file, !showErrors);
}

namespace {

const QString kPayloadName = QStringLiteral("payload");
const QString kDestinationChanged =
    QStringLiteral("The destination changed during the save. The file was not replaced.");

void CopyFileExclusive(const FolderItem& source, const FolderItem& target) {
  QFile input(source.NativePath());
  if (!input.open(QIODevice::ReadOnly)) throw ErrnoException(errno);
  int fd = CreateExclusive(target.NativePath(), 0666);
  QFile output;
  if (!output.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    int error = errno;
    ::close(fd);
    throw ErrnoException(error);
  }
  for (;;) {
    errno = 0;
    QByteArray chunk = input.read(1 << 20);
    if (chunk.isEmpty()) {
      if (input.error() != QFileDevice::NoError) throw ErrnoException(errno);
      break;
    }
    WriteAll(output, chunk);
  }
}

// The error object's text; a refusal to overwrite means another program put
// a file in place during the save.
QString Describe(const FileOperationError& error) {
  if (error.code == EEXIST) return kDestinationChanged;
  return error.description;
}

}  // namespace

bool ApplyTempFile(const FolderItem& source, const FolderItem& destination, bool quiet) {
  QString reason, sourcePath, destinationPath, sourceIdentity, destinationIdentity;
  bool destinationExisted = false, sameFile = false, success = false, keepWorkFolder = false;
  FolderItem workFolder;

  // Phase A: prepare and commit. Any error ends it and becomes the reason.
  auto prepareAndCommit = [&]() -> bool {
    if (source.IsNone() || destination.IsNone()) {
      reason = QStringLiteral("The source or destination location could not be found.");
      return false;
    }
    if (!source.Exists() || !source.IsFile()) {
      reason = QStringLiteral("The source must be an existing file.");
      return false;
    }
    sourcePath = source.NativePath();
    destinationPath = destination.NativePath();
    destinationExisted = destination.Exists();
    if (destinationExisted && destination.IsFolder()) {
      reason = QStringLiteral("A file cannot replace a folder.");
      return false;
    }
    sourceIdentity = SaveFileIdentity(source);
    if (destinationExisted) destinationIdentity = SaveFileIdentity(destination);
    if (source == destination || sourcePath == destinationPath ||
        (!sourceIdentity.isEmpty() && sourceIdentity == destinationIdentity)) {
      sameFile = true;
      return true;
    }
    workFolder = CreateSaveWorkFolder(destination, reason);
    if (workFolder.IsNone()) return false;
    CopyFileExclusive(source, workFolder.Child(kPayloadName));
    const bool changed =
        destination.NativePath() != destinationPath ||
        (destinationExisted && !destinationIdentity.isEmpty() &&
         SaveFileIdentity(destination) != destinationIdentity);
    if (changed) {
      reason = kDestinationChanged;
      return false;
    }
    return CommitSavePayload(workFolder, destination, destinationExisted, destinationIdentity,
                             reason, keepWorkFolder);
  };
  try {
    success = prepareAndCommit();
  } catch (const RuntimeException& e) {
    reason = e.Message() + " (" + QString::number(e.ErrorNumber()) + ")";
    success = false;
  } catch (const std::exception& e) {
    reason = QString::fromLocal8Bit(e.what()) + " (0)";
    success = false;
  }

  // Phase B: clean up, unless the work folder may hold the only copy of the
  // former destination.
  if (!workFolder.IsNone() && !keepWorkFolder) {
    try {
      DiscardSaveItem(workFolder.Child(kPayloadName));
      DiscardSaveItem(workFolder);
    } catch (const RuntimeException& e) {
      SystemLogOnly("Could not clean up the save work directory: " + e.Message());
    }
  }

  // Phase C: outcome.
  if (success && sameFile) return true;
  if (success) {
    try {
      FolderItem leftover(sourcePath);
      if (!sourceIdentity.isEmpty() && SaveFileIdentity(leftover) == sourceIdentity &&
          SaveFileIdentity(destination) != sourceIdentity)
        DiscardSaveItem(leftover);
      else if (leftover.Exists())
        SystemLogOnly("The save succeeded. The source file was retained: " + sourcePath);
    } catch (const RuntimeException&) {
      SystemLogOnly("The save succeeded. The source file could not be removed: " + sourcePath);
    }
    return true;
  }
  QString message = QStringLiteral("The file could not be saved.");
  if (!destinationPath.isEmpty()) message += kLF + destinationPath;
  if (!reason.isEmpty()) message += kLF + kLF + reason;
  if (quiet)
    DebugLog(message);
  else
    ShowMessage(message);
  return false;
}

FolderItem CreateSaveWorkFolder(const FolderItem& destination, QString& reason) {
  if (destination.IsNone()) return {};
  std::optional<FileOperationError> error;
  QString folder = Platform::fileManager().CreateReplacementFolder(destination.NativePath(), error);
  if (!folder.isEmpty()) return FolderItem(folder);
  if (error) reason = error->description;
  return {};
}

bool CommitSavePayload(const FolderItem& workFolder, const FolderItem& destination,
                       bool destinationExisted, const QString& destinationIdentity,
                       QString& reason, bool& keepWorkFolder) {
  const FolderItem payload = workFolder.Child(kPayloadName);
  if (!FlushSavePayload(payload.NativePath(), reason)) return false;
  if (destination.IsNone() || payload.IsNone()) return false;
  const QString destinationPath = destination.NativePath();
  FileManager& manager = Platform::fileManager();
  std::optional<FileOperationError> error;

  if (!destinationExisted) {
    // The work folder is cleaned up whatever happens here.
    if (manager.MoveItem(payload.NativePath(), destinationPath, error)) return true;
    if (error) reason = Describe(*error) + kLF + reason;
    return false;
  }

  keepWorkFolder = true;
  if (manager.ReplaceItem(destinationPath, payload.NativePath(), destinationIdentity, error)) {
    keepWorkFolder = false;
    return true;
  }
  if (error && !error->originalLocation.isEmpty()) {
    std::optional<FileOperationError> moveError;
    if (manager.MoveItem(error->originalLocation, destinationPath, moveError))
      keepWorkFolder = false;
    else
      reason = "The original file was retained at " + error->originalLocation;
  } else if (error && error->code == EEXIST) {
    // The swap was undone: the other program's file is in place and the
    // work folder holds only our copy.
    keepWorkFolder = false;
  } else if (error && !destinationIdentity.isEmpty()) {
    keepWorkFolder = SaveFileIdentity(FolderItem(destinationPath)) != destinationIdentity;
  }
  if (keepWorkFolder && reason.isEmpty())
    reason = "The replacement work directory was retained at " + workFolder.NativePath();
  if (error) reason = Describe(*error) + kLF + reason;
  return false;
}

bool FlushSavePayload(const QString& path, QString& reason) {
  const QString failure = QStringLiteral("The completed temporary file could not be flushed.");
  int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = failure;
    return false;
  }
  const int synced = ::fsync(fd);
  const int closed = ::close(fd);
  if (synced == 0 && closed == 0) return true;
  reason = failure;
  return false;
}

QString SaveFileIdentity(const FolderItem& file) {
  try {
    if (file.IsNone() || !file.Exists()) return {};
    return Platform::fileManager().FileIdentity(file.NativePath());
  } catch (const std::exception&) {
    return {};
  }
}

void DiscardSaveItem(const FolderItem& item) {
  try {
    if (!item.IsNone() && item.Exists()) item.Remove();
  } catch (const RuntimeException& e) {
    SystemLogOnly("Could not remove a temporary save item: " + e.Message());
  }
}

// ---- File panels

namespace {

QStringList AllowedTypes(const QList<FileType>& types) {
  QStringList list;
  for (const FileType& type : types) {
    for (QString piece : type.Extensions.split(QLatin1Char(';'))) {
      piece = piece.trimmed();
      if (piece.startsWith(QLatin1Char('.'))) piece.remove(0, 1);
      list.append(piece);
    }
  }
  return list;
}

// Cut to 255 characters at the end of the stem, the extension kept whole,
// then cleaned of characters a file name must not hold.
QString SuggestedName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return CleanFileName(dot >= 0 ? FittedName(name.left(dot), name.mid(dot)) : FittedName(name, {}));
}

QString ExistingFolderPath(const FolderItem& folder) {
  return !folder.IsNone() && folder.Exists() ? folder.NativePath() : QString();
}

FolderDialogOptionsTQR PanelOptions(const QString& title, const QString& prompt,
                                    const FolderItem& startFolder, const QList<FileType>& types) {
  FolderDialogOptionsTQR options;
  options.AllowFileSelection = true;
  options.AllowFolderSelection = false;
  options.AllowMultipleSelection = false;
  options.AllowOpeningPackages = false;
  options.FilterExtensions.append(types);
  options.Prompt = prompt;
  options.ShowInvisibleFiles = false;
  options.StartDirectory = startFolder;
  options.Title = title;
  return options;
}

}  // namespace

FolderItem GetSaveFileTQR(const QString& title, const QString& prompt, const QString& suggestedName,
                          const FolderItem& startFolder, const QList<FileType>& fileTypes) {
  FolderDialogOptionsTQR options = PanelOptions(title, prompt, startFolder, fileTypes);
  options.SaveFileName = suggestedName;
  return GetSaveMasterDialogTQR(options);
}

FolderItem GetSaveMasterDialogTQR(const FolderDialogOptionsTQR& options) {
  SavePanelSettings settings;
  settings.allowedFileTypes = AllowedTypes(options.FilterExtensions);
  // The same cleaned name whether or not a start folder is given.
  const QString name = SuggestedName(options.SaveFileName);
  settings.allowsOtherFileTypes = true;
  settings.canSelectHiddenExtension = true;
  settings.canCreateDirectories = true;
  settings.nameFieldValue = name.isEmpty() ? QStringLiteral("Untitled") : name;
  settings.showsHiddenFiles = options.ShowInvisibleFiles;
  settings.treatsPackagesAsDirectories = options.AllowOpeningPackages;
  if (!options.Title.isEmpty()) settings.title = options.Title;
  if (!options.Prompt.isEmpty()) settings.message = options.Prompt;
  settings.prompt = QStringLiteral("Save");
  settings.directory = ExistingFolderPath(options.StartDirectory);
  std::optional<QString> chosen = Platform::filePanels().RunSavePanel(settings);
  return chosen ? FolderItem(*chosen) : FolderItem();
}

FolderItem GetOpenFileTQR(const QString& title, const QString& prompt, const FolderItem& startFolder,
                          const QList<FileType>& fileTypes) {
  QList<FolderItem> chosen = GetOpenMasterDialogTQR(PanelOptions(title, prompt, startFolder, fileTypes));
  return chosen.isEmpty() ? FolderItem() : chosen.first();
}

QList<FolderItem> GetOpenMasterDialogTQR(const FolderDialogOptionsTQR& options) {
  OpenPanelSettings settings;
  settings.allowedFileTypes = AllowedTypes(options.FilterExtensions);
  settings.canChooseDirectories = options.AllowFolderSelection;
  settings.canChooseFiles = options.AllowFileSelection;
  settings.resolvesAliases = options.ResolveAliases;
  settings.allowsMultipleSelection = options.AllowMultipleSelection;
  settings.showsHiddenFiles = options.ShowInvisibleFiles;
  settings.canCreateDirectories = true;
  settings.treatsPackagesAsDirectories = options.AllowOpeningPackages;
  settings.title = options.Title;
  settings.message = options.Prompt;
  settings.prompt = QStringLiteral("Choose");
  settings.directory = ExistingFolderPath(options.StartDirectory);
  QList<FolderItem> result;
  std::optional<QStringList> chosen = Platform::filePanels().RunOpenPanel(settings);
  if (!chosen) return result;
  for (const QString& path : *chosen) result.append(FolderItem(path));
  return result;
}

}  // namespace FolderItemExtension
