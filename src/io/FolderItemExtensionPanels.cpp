/*
 * Runs the save and open panels and hands back the chosen paths as file items. The two short calls
 * fill an options record through PanelOptions and pass it to the master calls, which translate it
 * into the platform's settings, run the panel and wrap the answer. A cancelled panel arrives as an
 * empty optional and leaves as none or an empty list. No file is created or opened here; that is
 * left to the caller.
 */
#include <QFileInfo>

#include "io/FolderItemExtension.h"
#include "io/FolderItemExtensionInternal.h"
#include "platform/filepanels/FilePanels.h"

namespace FolderItemExtension {

using namespace Internal;

// ---- File panels

namespace {

// Flattens the extensions of all the types into one list, so the panel is not told which kind an
// extension came from.
QStringList AllowedTypes(const QList<FileType>& types) {
  QStringList list;
  for (const FileType& type : types) {
    for (QString piece : type.Extensions.split(QLatin1Char(';'))) {
      // Trimming comes first, or the dot in " .txt" would not be found at the start. One leading
      // dot is removed, so ".tar.gz" becomes "tar.gz".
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
  // Splits at the last dot, which stays with the extension: "archive.tar.gz" can lose characters
  // from "archive.tar" but keeps ".gz". Cleaning may come after the cut because it swaps one
  // character for one and cannot lengthen the name.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return CleanFileName(dot >= 0 ? FittedName(name.left(dot), name.mid(dot)) : FittedName(name, {}));
}

QString ExistingFolderPath(const FolderItem& folder) {
  // A start folder that no longer exists is treated like none, and both give an empty path.
  return !folder.IsNone() && folder.Exists() ? folder.NativePath() : QString();
}

FolderDialogOptionsTQR PanelOptions(const QString& title, const QString& prompt,
                                    const FolderItem& startFolder, const QList<FileType>& types) {
  FolderDialogOptionsTQR options;
  options.AllowFileSelection = true;
  // The record allows folders by default, so this must be switched off for the short calls to
  // offer files only. ResolveAliases and SaveFileName keep their defaults.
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

// The selection switches and ResolveAliases in the record are not read here; they matter to the
// open panel alone.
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
  // An empty title or prompt leaves the setting's own default in place, whereas the open panel
  // copies both as they are. The record's title starts as "Open", so callers filling one for a
  // save set their own.
  if (!options.Title.isEmpty()) settings.title = options.Title;
  if (!options.Prompt.isEmpty()) settings.message = options.Prompt;
  settings.prompt = QStringLiteral("Save");
  settings.directory = ExistingFolderPath(options.StartDirectory);
  std::optional<QString> chosen = Platform::filePanels().RunSavePanel(settings);
  return chosen ? FolderItem(*chosen) : FolderItem();
}

FolderItem GetOpenFileTQR(const QString& title, const QString& prompt,
                          const FolderItem& startFolder, const QList<FileType>& fileTypes) {
  QList<FolderItem> chosen =
      GetOpenMasterDialogTQR(PanelOptions(title, prompt, startFolder, fileTypes));
  // first() must not be called on an empty list, which is what a cancelled panel gives.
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
  // The panel's order is kept, which is what lets GetOpenFileTQR take the first item.
  for (const QString& path : *chosen) result.append(FolderItem(path));
  return result;
}

}  // namespace FolderItemExtension
