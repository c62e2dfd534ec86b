#pragma once
// A reference to a file or folder that is written out as text and turned
// back into a file item in a later run, also after the item was renamed. The
// bookmark (the item's canonical path with its device and inode numbers) is
// tried first, then the URL, shell path, native path and a location record
// relative to the executable. Its text form is a small XML document.
//
// Scoped access is one open-or-closed state per reference; on Linux opening
// and closing it touch nothing.

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <memory>

#include "io/FolderItem.h"

class SmartFolderItemTQR;
using SmartFolderItemRef = std::shared_ptr<SmartFolderItemTQR>;

class SmartFolderItemTQR {
 public:
  // None for an empty text. Text that is not XML is taken as a location
  // written directly (a path, a file URL or a location record).
  static SmartFolderItemRef Create(const QString& text);
  // None for none.
  static SmartFolderItemRef Create(const FolderItem& file);

  ~SmartFolderItemTQR();

  QString GetXML();
  // The item found, or none; the item may not exist.
  FolderItem GetFile();
  void UpdateFromFile(const FolderItem& file);
  QString GetFileDisplayName();
  QPixmap GetFileIcon(int size, const QPixmap& defaultIcon);
  SmartFolderItemRef DuplicateMe() const;
  bool GetFileExists();
  // The item's kind from the MIME database ("PDF document", "folder").
  QString GetFileKind();
  void ReleaseAccess();

  // Bookmark data of an item: the canonical path, device and inode numbers.
  // Raises IOException (with the failure reason as message) when the item
  // cannot be examined.
  static QByteArray CreateBookmarkData(const FolderItem& file);
  struct BookmarkResolution {
    QString path;  // empty: no item
    bool stale = false;
    bool failed = false;
    QString failureReason;
    QString description;
    int code = 0;
  };
  // The item at the bookmarked path when it is still the bookmarked one, or
  // the same item under another name in that folder (stale); a different
  // item at the path is taken as the replacement (stale).
  static BookmarkResolution ResolveBookmarkData(const QByteArray& data);

  QByteArray LocateRelativeData;
  QString LocateURLPath;
  QString LocateShellPath;
  QString BackupFileName;
  QByteArray LocateMacBookmarkData;
  QString LocatePath;

  bool IsAccessing() const { return AccessingBookmark; }

 private:
  SmartFolderItemTQR() = default;
  void StartAccessing();
  void StopAccessing();

  FolderItem LastFile;
  bool AccessingBookmark = false;
  // The path the bookmark last resolved to; empty for none.
  QString xSavedMacURL;
};
