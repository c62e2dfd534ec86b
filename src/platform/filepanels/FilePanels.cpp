/*
 * Runs modal file dialogs built from a settings record and returns the chosen paths, or records
 * the request and gives back a preset answer without showing anything. Both dialog versions set
 * the accept and file mode, call Prepare for the shared options, then add message and name filters
 * before exec blocks until the user is done. The backend that SetFilePanels installed last is the
 * one filePanels() hands out.
 */
#include "platform/filepanels/FilePanels.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

#include "platform/ServiceSlot.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {

// "Files (*.txt *.log)"; empty extensions match nothing and are left out.
QStringList NameFilters(const QStringList& types, bool allowOthers) {
  QStringList patterns;
  for (const QString& type : types)
    if (!type.isEmpty()) patterns.append(QStringLiteral("*.") + type);
  // Without a usable pattern no filter is returned, even with allowOthers, and the callers then
  // leave the dialog unfiltered. The types "txt", "" and "log" give the single filter "Files
  // (*.txt *.log)".
  if (patterns.isEmpty()) return {};
  QStringList filters{QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')))};
  if (allowOthers) filters.append(QStringLiteral("All Files (*)"));
  return filters;
}

// Must run after Prepare: the grid layout belongs to Qt's own dialog, which Prepare selects.
// Without a grid the message is dropped and the panel still opens.
void AddMessage(QFileDialog& dialog, const QString& message) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (message.isEmpty() || !grid) return;
  auto* label = new QLabel(message, &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // rowCount() is one past the last row, so the label lands below everything else; a column span
  // of -1 stretches it to the right edge.
  grid->addWidget(label, grid->rowCount(), 0, 1, -1);
}

// Where a panel asked for no folder opens: the user's documents folder, else
// the home folder; Qt's own choice would be the working directory.
QString DefaultFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return Platform::systemInfo().HomeFolder();
}

void Prepare(QFileDialog& dialog, bool showsHidden, bool canCreateFolders, const QString& prompt,
             const QString& directory) {
  // Qt's own dialog: the platform's native one cannot take a message.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // ReadOnly also blocks renaming and deleting inside the dialog, not just new folders.
  dialog.setOption(QFileDialog::ReadOnly, !canCreateFolders);
  if (showsHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
  dialog.setLabelText(QFileDialog::Accept, prompt);
  dialog.setDirectory(directory.isEmpty() ? DefaultFolder() : directory);
}

}  // namespace

std::optional<QString> QtFilePanels::RunSavePanel(const SavePanelSettings& settings) {
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  Prepare(dialog, settings.showsHiddenFiles, settings.canCreateDirectories, settings.prompt,
          settings.directory);
  if (settings.title) dialog.setWindowTitle(*settings.title);
  if (settings.message) AddMessage(dialog, *settings.message);
  QStringList filters = NameFilters(settings.allowedFileTypes, settings.allowsOtherFileTypes);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.selectFile(settings.nameFieldValue);
  // first() needs a non-empty list, so an accepted dialog without a path counts as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QStringList> QtFilePanels::RunOpenPanel(const OpenPanelSettings& settings) {
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Folder mode applies only when files are excluded; with both flags set this is a file dialog.
  // It yields one folder, so allowsMultipleSelection counts for files alone.
  if (settings.canChooseDirectories && !settings.canChooseFiles)
    dialog.setFileMode(QFileDialog::Directory);
  else
    dialog.setFileMode(settings.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                        : QFileDialog::ExistingFile);
  Prepare(dialog, settings.showsHiddenFiles, settings.canCreateDirectories, settings.prompt,
          settings.directory);
  // The option is the reverse of the setting: with resolvesAliases true, a chosen link comes back
  // as its target.
  dialog.setOption(QFileDialog::DontResolveSymlinks, !settings.resolvesAliases);
  dialog.setWindowTitle(settings.title);
  AddMessage(dialog, settings.message);
  QStringList filters = NameFilters(settings.allowedFileTypes, false);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

std::optional<QString> RecordingFilePanels::RunSavePanel(const SavePanelSettings& settings) {
  lastSave = settings;
  return saveAnswer;
}

std::optional<QStringList> RecordingFilePanels::RunOpenPanel(const OpenPanelSettings& settings) {
  lastOpen = settings;
  return openAnswer;
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<FilePanels, RecordingFilePanels>(); }
}  // namespace

FilePanels& filePanels() { return *Current(); }
void SetFilePanels(std::unique_ptr<FilePanels> panels) { Current() = std::move(panels); }
}  // namespace Platform
