/*
 * Runs the save and open dialogs against recording panels, which return a preset answer and keep
 * the settings they were given, so both directions can be checked without a window. A test sets
 * saveAnswer or openAnswer if the user is to choose something, calls the dialog function, then
 * reads lastSave or lastOpen. No answer counts as cancelling and comes back as a none item or an
 * empty list.
 */
#include "io/FolderItemExtension.h"
#include "io/IoTestSupport.h"
#include "platform/filepanels/FilePanels.h"

using namespace FolderItemExtension;

namespace {

class FilePanelsTest : public IoTest {
 protected:
  void SetUp() override {
    // The override replaces the base set-up, so root and the rest exist only if it is called here.
    IoTest::SetUp();
    auto panels = std::make_unique<RecordingFilePanels>();
    Panels = panels.get();
    Platform::SetFilePanels(std::move(panels));
  }
  // Borrowed: the platform owns the panels once SetUp has handed them over.
  RecordingFilePanels* Panels = nullptr;
};

TEST_F(FilePanelsTest, SuggestedNameIsCutAndCleanedWithOrWithoutAStartFolder) {
  QDir(root.path()).mkdir("start");
  struct Row {
    QString suggested;
    QString nameField;
  } rows[] = {
      {"report.v2.final.txt", "report.v2.final.txt"},
      {"a:b/c.txt", "a_b_c.txt"},
      {QString(296, 'n') + ".txt", QString(251, 'n') + ".txt"},
      {QString(300, 'n'), QString(255, 'n')},
      {"ends with dot.", "ends with dot."},
      {"", "Untitled"},
  };
  // Cutting keeps the extension: 296 letters and .txt become 251 and .txt, 255 in all. Without an
  // extension the first 255 letters stay, and an empty suggestion becomes Untitled.
  for (const Row& row : rows) {
    for (const FolderItem& start : {FolderItem(), Item("start")}) {
      // Cleared so that the assertion below proves this call reached the panel, not an earlier
      // one.
      Panels->lastSave.reset();
      EXPECT_TRUE(GetSaveFileTQR("Save Debug Log", "", row.suggested, start).IsNone())
          << "cancelled";
      ASSERT_TRUE(Panels->lastSave);
      EXPECT_EQ(Panels->lastSave->nameFieldValue, row.nameField)
          << row.suggested.left(20).toStdString();
      EXPECT_EQ(Panels->lastSave->directory, start.IsNone() ? QString() : Path("start"));
    }
  }
}

TEST_F(FilePanelsTest, SavePanelSettings) {
  Panels->saveAnswer = Path("work/chosen.txt");
  FolderItem chosen =
      GetSaveFileTQR("", "Where should it go?", "Debug Log for Lumetra 6.txt", Item("missing"),
                     {FileType{"Text", " .txt ; log;;.md "}, FileType{"Any", "csv"}});
  EXPECT_EQ(chosen, Item("work/chosen.txt"));
  const SavePanelSettings& s = *Panels->lastSave;
  EXPECT_FALSE(s.title.has_value()) << "an empty title keeps the panel's own";
  EXPECT_EQ(s.message, std::optional<QString>("Where should it go?"));
  EXPECT_EQ(s.prompt, "Save");
  // Each type's text is split at the semicolons, then every part is trimmed and loses its leading
  // dot. The gap in ";;" stays in the list as an empty entry, and the second type's csv follows
  // the first type's parts.
  EXPECT_EQ(s.allowedFileTypes, (QStringList{"txt", "log", "", "md", "csv"}));
  EXPECT_TRUE(s.allowsOtherFileTypes && s.canSelectHiddenExtension && s.canCreateDirectories);
  EXPECT_FALSE(s.showsHiddenFiles || s.treatsPackagesAsDirectories);
  EXPECT_TRUE(s.directory.isEmpty()) << "a start folder that does not exist is not preset";

  // This call records new settings, so the checks through s have to come before it.
  GetSaveFileTQR("Save Debug Log", "", "x", FolderItem());
  EXPECT_EQ(Panels->lastSave->title, std::optional<QString>("Save Debug Log"));
  EXPECT_FALSE(Panels->lastSave->message.has_value());
}

TEST_F(FilePanelsTest, OpenPanels) {
  QDir(root.path()).mkdir("start");
  FolderDialogOptionsTQR defaults;
  EXPECT_TRUE(GetOpenMasterDialogTQR(defaults).isEmpty()) << "cancelled";
  const OpenPanelSettings& s = *Panels->lastOpen;
  EXPECT_TRUE(s.canChooseFiles && s.canChooseDirectories && s.resolvesAliases &&
              s.canCreateDirectories);
  EXPECT_FALSE(s.allowsMultipleSelection || s.showsHiddenFiles);
  EXPECT_EQ(s.title, "Open");
  EXPECT_EQ(s.prompt, "Choose");
  EXPECT_TRUE(s.allowedFileTypes.isEmpty());

  FolderDialogOptionsTQR several;
  several.AllowMultipleSelection = true;
  several.StartDirectory = Item("start");
  Panels->openAnswer = QStringList{Path("b"), Path("a")};
  // The panel's order is kept, b before a, not sorted.
  EXPECT_EQ(GetOpenMasterDialogTQR(several), (QList<FolderItem>{Item("b"), Item("a")}));
  EXPECT_EQ(Panels->lastOpen->directory, Path("start"));
  // The single-file form returns the first of the two paths still set as the answer.
  EXPECT_EQ(GetOpenFileTQR("", "", FolderItem(), {FileType{"Text", "txt"}}), Item("b"));
  EXPECT_EQ(Panels->lastOpen->title, "") << "the open panel always takes the title";
  EXPECT_FALSE(Panels->lastOpen->canChooseDirectories);
  Panels->openAnswer = QStringList{};
  EXPECT_TRUE(GetOpenFileTQR("", "", FolderItem()).IsNone());
}

}  // namespace
