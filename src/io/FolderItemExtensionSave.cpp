/*
 * Saves encoded text, or an already finished temporary file, by building the new content apart
 * from the destination and putting it in place only at the end. The text first goes to a new
 * temporary file; ApplyTempFile copies that as a payload into a work folder, has it flushed to
 * disk and then moved or swapped in. The destination's identity is taken before the copy and
 * compared again before the commit, so a change by another program in between stops the save. The
 * reason and keepWorkFolder values are filled in along the way and decide what the user is told
 * and whether the work folder is deleted.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <optional>

#include "io/FolderItemExtension.h"
#include "io/FolderItemExtensionInternal.h"
#include "platform/filemanager/FileManager.h"

namespace FolderItemExtension {

using namespace Internal;

// ---- Atomic file save

bool SaveInfoToFileTQR(const FolderItem& file, const QString& text, bool showErrors, bool noBOM) {
  return SaveInfoToFileTQR(file, EncodedText::FromString(text), showErrors, noBOM);
}

// Until the temporary file is written and closed, the destination is not touched, so an error up
// to there costs only the temporary file. From then on ApplyTempFile decides the result. With
// showErrors false the same message goes to the debug log.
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
    // Set only after the exclusive creation succeeded. If the name was already taken, the file
    // there is not ours and the handler below must not remove it.
    created = true;
    // Closed by hand below, so that an error of close(2) is seen.
    DescriptorGuard guard{fd};
    QFile stream;
    // Unbuffered, so no data waits in QFile's own buffer for close() to write it. DontCloseHandle
    // leaves the descriptor to the guard, which would otherwise close it a second time.
    if (!stream.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
      throw ErrnoException(errno);
    // Must come before the text. Even when noBOM is false, only UTF-16 and UTF-32 text gets a
    // mark; UTF-8 text starts directly with its own bytes.
    if (!noBOM) WriteEncodingBitsTQR(stream, text);
    WriteAll(stream, text.bytes);
    stream.close();
    if (guard.Close() != 0) throw ErrnoException(errno);
  } catch (const IOException& e) {
    if (created && temporary.Exists()) {
      // A failed removal is only logged, so that the write error stays the one that is reported.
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

// The copy, the commit and the cleanup each build the payload's path anew from this name, so they
// must share it.
const QString kPayloadName = QStringLiteral("payload");
const QString kDestinationChanged =
    QStringLiteral("The destination changed during the save. The file was not replaced.");

void CopyFileExclusive(const FolderItem& source, const FolderItem& target) {
  QFile input(source.NativePath());
  if (!input.open(QIODevice::ReadOnly)) throw ErrnoException(errno);
  // Not the 0600 of the temporary file: on a first save this very file becomes the destination,
  // and with 0600 no other user could be given access by the usual defaults.
  int fd = CreateExclusive(target.NativePath(), 0666);
  QFile output;
  if (!output.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
    // Kept before close(), which may overwrite errno. The descriptor is closed by hand because the
    // failed open did not take it over.
    int error = errno;
    ::close(fd);
    throw ErrnoException(error);
  }
  for (;;) {
    // Cleared so that a read error below does not report a number left by an earlier call.
    errno = 0;
    QByteArray chunk = input.read(1 << 20);
    // An empty chunk means either the end or a failed read, and only error() tells them apart. A
    // file of 2.5 MiB gives chunks of 1, 1 and 0.5 MiB and then an empty one; an empty file ends
    // at the first read.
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

// The file a chosen path stands for: the end of its chain of symbolic links
// (the path itself when it is none, or the chain does not end).
FolderItem LinkedFile(const FolderItem& chosen) {
  if (chosen.IsNone()) return chosen;
  QString path = chosen.NativePath();
  // As many steps as the system follows before it gives up (ELOOP).
  for (int step = 0; step < 40; ++step) {
    const QFileInfo link(path);
    // A path where nothing exists is no link either, so a new file's path comes back as it is, and
    // a link to a missing file leads to the place where that file will be created.
    if (!link.isSymLink()) return FolderItem(path);
    const QString target = link.symLinkTarget();
    if (target.isEmpty()) return chosen;
    path = QDir::cleanPath(target);
  }
  return chosen;
}

}  // namespace

// Returns true once the destination holds the source's content. The source is used up by a
// success, apart from the cases in phase C, and stays where it is after a failure.
bool ApplyTempFile(const FolderItem& source, const FolderItem& chosenDestination, bool quiet) {
  // The user chose this path: a link there stands for the file it points to,
  // which is replaced in its own folder, keeping its permissions. (The
  // program's own files never come here: they never follow a link.)
  const FolderItem destination = LinkedFile(chosenDestination);
  // Declared outside the lambda so that cleanup and message can use whatever was set before an
  // error. An empty destinationPath then means the save ended before the paths were known.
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
    // Two different paths can still lead to one file, hence the identity test. Without the isEmpty
    // check, a source of unknown identity and a new destination would both have an empty one and
    // count as the same file, and success would be reported with nothing written. The sameFile
    // flag also keeps phase C from deleting the source, which here is the destination.
    if (source == destination || sourcePath == destinationPath ||
        (!sourceIdentity.isEmpty() && sourceIdentity == destinationIdentity)) {
      sameFile = true;
      return true;
    }
    workFolder = CreateSaveWorkFolder(destination, reason);
    if (workFolder.IsNone()) return false;
    CopyFileExclusive(source, workFolder.Child(kPayloadName));
    // The copy can take a while, so the destination is looked at again. A file deleted meanwhile
    // now has an empty identity, which differs from the first and stops the save as well. If the
    // first identity was unknown, there is nothing to compare.
    const bool changed = destination.NativePath() != destinationPath ||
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
      // The payload goes first, so that the folder no longer holds it when its own turn comes.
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
      // The source is deleted only if it is still the file seen at the start and is not what the
      // destination now is. If another file took its path during the save, the identities differ
      // and that file stays. Trouble here is only logged, since the new content is already in
      // place.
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

// An item that is none means failure. The reason is filled only when the file manager gives an
// error, so the final message may lack a cause.
FolderItem CreateSaveWorkFolder(const FolderItem& destination, QString& reason) {
  if (destination.IsNone()) return {};
  std::optional<FileOperationError> error;
  QString folder = Platform::fileManager().CreateReplacementFolder(destination.NativePath(), error);
  if (!folder.isEmpty()) return FolderItem(folder);
  if (error) reason = error->description;
  return {};
}

bool CommitSavePayload(const FolderItem& workFolder, const FolderItem& destination,
                       bool destinationExisted, const QString& destinationIdentity, QString& reason,
                       bool& keepWorkFolder) {
  const FolderItem payload = workFolder.Child(kPayloadName);
  // Flushed before the rename: otherwise a power loss could leave the destination's name on a file
  // whose data never reached the disk.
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

  // Set before the call because the swap can leave the former file in the work folder. If
  // ReplaceItem throws, the flag stays true and the cleanup spares the folder; only the outcomes
  // below that account for the former file clear it.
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
    // The same identity at the destination shows that the original never left, so the folder can
    // go. A different or unreadable one keeps it, and so does an original whose identity was
    // unknown from the start.
    keepWorkFolder = SaveFileIdentity(FolderItem(destinationPath)) != destinationIdentity;
  }
  if (keepWorkFolder && reason.isEmpty())
    reason = "The replacement work directory was retained at " + workFolder.NativePath();
  // Put in front, so the message names the cause first and then where a file was retained.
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
  // Both calls run before either result is tested, so the descriptor is closed even when fsync
  // fails. A read-only descriptor is enough, as fsync covers the file's data whichever descriptor
  // wrote it.
  const int synced = ::fsync(fd);
  const int closed = ::close(fd);
  if (synced == 0 && closed == 0) return true;
  reason = failure;
  return false;
}

// Empty means unknown: no item, no file, or a failed query. Callers must rule out empty values
// before they take two equal identities for one file.
QString SaveFileIdentity(const FolderItem& file) {
  try {
    if (file.IsNone() || !file.Exists()) return {};
    return Platform::fileManager().FileIdentity(file.NativePath());
  } catch (const std::exception&) {
    return {};
  }
}

// Missing items are skipped, such as a payload that the commit has moved away. A failed removal is
// logged and not thrown, so a leftover cannot change the result of the save.
void DiscardSaveItem(const FolderItem& item) {
  try {
    if (!item.IsNone() && item.Exists()) item.Remove();
  } catch (const RuntimeException& e) {
    SystemLogOnly("Could not remove a temporary save item: " + e.Message());
  }
}

}  // namespace FolderItemExtension
