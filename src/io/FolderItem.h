#pragma once
// A file item: an absolute path that may or may not name something on disk.
// A default-constructed item is "none"; walks and look-ups return none when
// they cannot form an item, and callers test Exists() before using one.

#include <QString>
#include <QUrl>

class FolderItem {
 public:
  FolderItem() = default;  // none
  // An absolute path, cleaned of "." and doubled separators; a relative path
  // is taken from the working folder. An empty path gives none.
  explicit FolderItem(const QString& path);

  bool IsNone() const { return mPath.isEmpty(); }
  explicit operator bool() const { return !IsNone(); }
  bool operator==(const FolderItem& other) const = default;

  QString NativePath() const { return mPath; }
  QString Name() const;
  QUrl URL() const;

  // The entry of that name inside this item, whether it exists or not; none
  // for a name that would leave the folder (empty, ".", "..", or holding "/").
  FolderItem Child(const QString& name) const;
  // None for the root.
  FolderItem Parent() const;

  // The entry itself exists; a symbolic link counts even when it dangles.
  bool Exists() const;
  // A folder, or a link to one.
  bool IsFolder() const;
  // A regular file, or a link to one: something that reads to an end
  // without blocking (not a pipe, socket or device).
  bool IsFile() const;
  // A symbolic link.
  bool IsAlias() const;
  bool IsReadable() const;
  // Bytes of the file; 0 when it does not exist.
  qint64 Length() const;

  // Raises IOException with the system's error number.
  void CreateAsFolder() const;
  // Removes a file, a link or an empty folder, never recursively. Raises
  // IOException with the system's error number.
  void Remove() const;

 private:
  QString mPath;
};
