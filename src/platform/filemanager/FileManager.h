#pragma once
// The file operations a safe save needs beyond plain reading and writing:
// a private work folder on the destination's volume, an atomic swap into
// place, a move that never overwrites, and a file identity that survives
// renames. Tests install the simulated backend to script failures and to act
// as another program touching the destination mid-save.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the system said about a failed operation.
struct FileOperationError {
  int code = 0;              // the system's error number
  QString description;       // readable text for the user
  QString originalLocation;  // where a failed replacement left the former item, if it says
};

class FileManager {
 public:
  virtual ~FileManager() = default;
  // Creates a new, uniquely named folder, private to the user, on the
  // destination's volume. Empty on failure, with the error filled in.
  virtual QString CreateReplacementFolder(const QString& destination,
                                          std::optional<FileOperationError>& error) = 0;
  // Puts the replacement in the destination's place in one step; afterwards
  // the former destination lies at the replacement's path. When
  // expectedIdentity is not empty and the item taken out is another one (a
  // program replaced it meanwhile), the swap is undone and the error code is
  // EEXIST.
  virtual bool ReplaceItem(const QString& destination, const QString& replacement,
                           const QString& expectedIdentity,
                           std::optional<FileOperationError>& error) = 0;
  // Moves an item; fails with EEXIST instead of replacing anything at `to`.
  virtual bool MoveItem(const QString& from, const QString& to,
                        std::optional<FileOperationError>& error) = 0;
  // The identity of the entry itself (links not followed): equal for one file
  // across renames, different for a file put in its place. Empty when there
  // is no such entry.
  virtual QString FileIdentity(const QString& path) = 0;
};

class LinuxFileManager : public FileManager {
 public:
  QString CreateReplacementFolder(const QString& destination,
                                  std::optional<FileOperationError>& error) override;
  bool ReplaceItem(const QString& destination, const QString& replacement,
                   const QString& expectedIdentity,
                   std::optional<FileOperationError>& error) override;
  bool MoveItem(const QString& from, const QString& to,
                std::optional<FileOperationError>& error) override;
  QString FileIdentity(const QString& path) override;
};

// Real operations, with hooks that run before each step (another program at
// work) and scripted failures that replace a step.
class SimulatedFileManager : public LinuxFileManager {
 public:
  QString CreateReplacementFolder(const QString& destination,
                                  std::optional<FileOperationError>& error) override;
  bool ReplaceItem(const QString& destination, const QString& replacement,
                   const QString& expectedIdentity,
                   std::optional<FileOperationError>& error) override;
  bool MoveItem(const QString& from, const QString& to,
                std::optional<FileOperationError>& error) override;

  std::function<void()> beforeReplacementFolder;
  std::function<void()> beforeReplace;
  std::function<void()> beforeMove;
  // A set failure is returned instead of doing the step.
  std::optional<FileOperationError> replacementFolderFailure;
  std::optional<FileOperationError> replaceFailure;
  std::optional<FileOperationError> moveFailure;
  // The replacement fails and the system gives no error object.
  bool replaceFailsWithoutError = false;
};

namespace Platform {
// The real backend unless a test installs another.
FileManager& fileManager();
void SetFileManager(std::unique_ptr<FileManager> manager);
}  // namespace Platform
