#pragma once
// The system's save and open panels. Callers describe a panel in a settings
// record; tests install the recorder, which keeps the last record and gives
// the scripted answer.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct SavePanelSettings {
  bool allowsOtherFileTypes = false;
  bool canSelectHiddenExtension = false;
  bool canCreateDirectories = false;
  bool showsHiddenFiles = false;
  bool treatsPackagesAsDirectories = false;
  QString nameFieldValue;
  std::optional<QString> title;    // unset: the panel's standard title
  std::optional<QString> message;  // unset: no message
  QString prompt;                  // the confirm button's text
  QStringList allowedFileTypes;    // extensions without dots; empty allows all
  QString directory;               // empty: where the system places it
};

struct OpenPanelSettings {
  bool canChooseDirectories = false;
  bool canChooseFiles = true;
  bool resolvesAliases = true;
  bool allowsMultipleSelection = false;
  bool showsHiddenFiles = false;
  bool canCreateDirectories = false;
  bool treatsPackagesAsDirectories = false;
  QString title;
  QString message;
  QString prompt;
  QStringList allowedFileTypes;
  QString directory;
};

class FilePanels {
 public:
  virtual ~FilePanels() = default;
  // Modal; the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> RunSavePanel(const SavePanelSettings& settings) = 0;
  // Modal; the chosen paths in the panel's order, or nothing when cancelled.
  virtual std::optional<QStringList> RunOpenPanel(const OpenPanelSettings& settings) = 0;
};

// Qt's own file dialogs, the same on every desktop.
class QtFilePanels : public FilePanels {
 public:
  std::optional<QString> RunSavePanel(const SavePanelSettings& settings) override;
  std::optional<QStringList> RunOpenPanel(const OpenPanelSettings& settings) override;
};

// Keeps what each panel was asked to show and answers from the script;
// without an answer it cancels.
class RecordingFilePanels : public FilePanels {
 public:
  std::optional<QString> RunSavePanel(const SavePanelSettings& settings) override;
  std::optional<QStringList> RunOpenPanel(const OpenPanelSettings& settings) override;

  std::optional<SavePanelSettings> lastSave;
  std::optional<OpenPanelSettings> lastOpen;
  std::optional<QString> saveAnswer;
  std::optional<QStringList> openAnswer;
};

namespace Platform {
// The recorder until start-up installs the real one.
FilePanels& filePanels();
void SetFilePanels(std::unique_ptr<FilePanels> panels);
}  // namespace Platform
