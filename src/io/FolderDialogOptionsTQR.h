#pragma once
// Everything a save or open panel is configured from. One record serves one
// panel.

#include <QList>
#include <QString>

#include "io/FileType.h"
#include "io/FolderItem.h"

class FolderDialogOptionsTQR {
 public:
  bool AllowMultipleSelection = false;
  bool AllowFolderSelection = true;
  bool AllowFileSelection = true;
  bool AllowOpeningPackages = false;
  bool ShowInvisibleFiles = false;
  FolderItem StartDirectory;  // none: where the system places the panel
  QString Title = QStringLiteral("Open");
  QString Prompt;
  QList<FileType> FilterExtensions;
  bool ResolveAliases = true;
  QString SaveFileName;
};
