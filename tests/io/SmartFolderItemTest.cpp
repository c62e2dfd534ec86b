// Persistent file references: the round trip through their text form, the
// bookmark noticing a renamed or replaced file, the fallbacks and the log
// lines, and the file getters of the XML reader.
#include <QDomDocument>

#include "base/RuntimeException.h"
#include "io/IoTestSupport.h"
#include "io/SmartFolderItemTQR.h"
#include "io/XMLData.h"

namespace {

class SmartFolderItemTest : public IoTest {
 protected:
  // Gives the value as it is stored, with its percent encoding still in place. The default is
  // empty text, so a missing element and an empty one look the same here.
  static QString Field(const QString& xml, const QString& name) {
    return XMLData::CreateFromString(xml, false).GetRawString(name, "");
  }
};

TEST_F(SmartFolderItemTest, NothingGivesNone) {
  // Only nothing at all gives a null reference. A path that leads nowhere still gives one, as a
  // later test shows, and its getters then answer "unknown".
  EXPECT_EQ(SmartFolderItemTQR::Create(QString()), nullptr);
  EXPECT_EQ(SmartFolderItemTQR::Create(FolderItem()), nullptr);
}

TEST_F(SmartFolderItemTest, TheTextFormFindsTheSameItemWithTheBookmarkUnchanged) {
  Write(Path("work/My Report.pdf"), "%PDF-1.4\n");
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Item("work/My Report.pdf"));
  ASSERT_NE(reference, nullptr);
  const QByteArray bookmark = reference->LocateMacBookmarkData;
  // Without this, the later comparison of the two bookmarks would also pass if both were empty.
  ASSERT_FALSE(bookmark.isEmpty());
  const QString xml = reference->GetXML();

  // Parsed with Qt's own reader rather than XMLData, because lookups by name would not show the
  // order of the elements or an extra one.
  QDomDocument document;
  ASSERT_TRUE(document.setContent(xml));
  QStringList names;
  for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
       e = e.nextSiblingElement())
    names << e.tagName();
  EXPECT_EQ(document.documentElement().tagName(), "root");
  EXPECT_EQ(names, (QStringList{"rel_data", "url_path", "shell_path", "path", "backup_file_name",
                                "mac_bookmark_data"}));
  EXPECT_EQ(Field(xml, "backup_file_name"), "My%20Report.pdf");

  // Built from the text alone, so whatever the checks below find has travelled through the XML.
  SmartFolderItemRef again = SmartFolderItemTQR::Create(xml);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetFile(), Item("work/My Report.pdf"));
  EXPECT_EQ(again->LocateMacBookmarkData, bookmark);
  EXPECT_EQ(again->LocatePath, Path("work/My Report.pdf"));
  // The shell form escapes the space with a backslash, the URL form below writes it as %20, and
  // the plain path keeps it as it is.
  EXPECT_EQ(again->LocateShellPath, Path("work/My\\ Report.pdf"));
  EXPECT_EQ(again->LocateURLPath,
            QUrl::fromLocalFile(Path("work/My Report.pdf")).toString(QUrl::FullyEncoded));
  EXPECT_EQ(again->GetFileDisplayName(), "My Report.pdf");
  EXPECT_EQ(again->GetFileKind(), "PDF document");
  EXPECT_TRUE(again->GetFileExists());
}

TEST_F(SmartFolderItemTest, ARenamedFileIsFoundAndItsBookmarkRenewed) {
  Write(Path("work/a.txt"), "a");
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Item("work/a.txt"));
  // Taken before the rename, so each path form in it still says a.txt and only the bookmark can
  // lead to the new name.
  const QString xml = reference->GetXML();
  // A rename within the folder keeps the file's device and inode, which is what the bookmark is
  // matched by.
  ASSERT_TRUE(QFile::rename(Path("work/a.txt"), Path("work/b.txt")));

  SmartFolderItemRef later = SmartFolderItemTQR::Create(xml);
  EXPECT_EQ(later->GetFile(), Item("work/b.txt"));
  EXPECT_NE(later->LocateMacBookmarkData, reference->LocateMacBookmarkData);
  // The bookmark's last bytes are the path in UTF-8, so the new ending shows that it was made
  // again for b.txt.
  EXPECT_TRUE(later->LocateMacBookmarkData.endsWith(Path("work/b.txt").toUtf8()));
  const QString renewed = later->GetXML();
  // toPercentEncoding encodes the slashes too, so the stored path holds %2F between its parts.
  EXPECT_EQ(Field(renewed, "path"), QString(QUrl::toPercentEncoding(Path("work/b.txt"))));
  EXPECT_EQ(later->GetFileDisplayName(), "b.txt");
}

TEST_F(SmartFolderItemTest, AReplacedFileIsNoticedAndRebookmarked) {
  Write(Path("work/a.txt"), "old");
  const QByteArray before = SmartFolderItemTQR::CreateBookmarkData(Item("work/a.txt"));
  // An atomic save: a new file (a new inode) takes the old name.
  Write(Path("work/a.tmp"), "new");
  // The new file is written while the old one still exists, so the two cannot share an inode;
  // removing first could let the number be used again. The removal is needed because QFile::rename
  // does not replace an existing file.
  ASSERT_TRUE(QFile::remove(Path("work/a.txt")));
  ASSERT_TRUE(QFile::rename(Path("work/a.tmp"), Path("work/a.txt")));
  const auto resolved = SmartFolderItemTQR::ResolveBookmarkData(before);
  // Stale is not failed: the path still leads to a file, but not to the one that was bookmarked,
  // so a caller should use the path and make a new bookmark.
  EXPECT_FALSE(resolved.failed);
  EXPECT_TRUE(resolved.stale);
  EXPECT_EQ(resolved.path, Path("work/a.txt"));
  EXPECT_NE(SmartFolderItemTQR::CreateBookmarkData(Item("work/a.txt")), before);
}

TEST_F(SmartFolderItemTest, AnUnresolvableBookmarkGivesNoneWithoutTryingThePaths) {
  Write(Path("work/a.txt"), "a");
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Item("work/a.txt"));
  const QString xml = reference->GetXML();
  // Moved to another folder this time. The inode goes along, but the search covers only the file's
  // old place, so the bookmark finds nothing.
  ASSERT_TRUE(QFile::rename(Path("work/a.txt"), Path("home/a.txt")));
  // Emptied so that the first line read below comes from the failed lookup and not from the setup.
  GlobalMethods::ClearDebugLog();

  SmartFolderItemRef lost = SmartFolderItemTQR::Create(xml);
  ASSERT_NE(lost, nullptr);
  EXPECT_TRUE(lost->GetFile().IsNone());
  EXPECT_FALSE(lost->GetFileExists());
  // The name comes from the backup stored in the XML. The kind has no such backup and falls to
  // "unknown".
  EXPECT_EQ(lost->GetFileDisplayName(), "a.txt");
  EXPECT_EQ(lost->GetFileKind(), "unknown");
  ASSERT_FALSE(DebugLines().isEmpty());
  EXPECT_TRUE(DebugLines()[0].contains(
      "SmartFolderItemTQR.GetFile failed: The file could not be found.; Nothing with its device "
      "and inode is at its place.; 2"))
      << DebugLines()[0].toStdString();

  // Bytes that are no bookmark fail for a different reason than a file that has gone, and the log
  // tells the two apart. The last line is read because the earlier failures are still in the log.
  lost->LocateMacBookmarkData = "damaged";
  EXPECT_TRUE(lost->GetFile().IsNone());
  EXPECT_TRUE(DebugLines().last().contains(
      "SmartFolderItemTQR.GetFile failed: The bookmark data is damaged."));
  lost->BackupFileName.clear();
  EXPECT_EQ(lost->GetFileDisplayName(), "unknown");
}

TEST_F(SmartFolderItemTest, APlainPathIsTakenAsALocationAndRefilledFromTheFile) {
  Write(Path("work/plain.txt"), "p");
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Path("work/plain.txt"));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetFile(), Item("work/plain.txt"));
  // Finding the file by its path fills in the path, the name and the relative data, but makes no
  // bookmark, and the XML then carries an empty one.
  EXPECT_TRUE(reference->LocateMacBookmarkData.isEmpty());
  EXPECT_EQ(reference->LocatePath, Path("work/plain.txt"));
  EXPECT_EQ(reference->BackupFileName, "plain.txt");
  EXPECT_FALSE(reference->LocateRelativeData.isEmpty());
  EXPECT_EQ(Field(reference->GetXML(), "mac_bookmark_data"), "");

  // A path with nothing behind it is not kept: the reference exists, but its forms stay empty, so
  // it would not find a file created there later.
  SmartFolderItemRef nothing = SmartFolderItemTQR::Create(Path("work/none.txt"));
  ASSERT_NE(nothing, nullptr);
  EXPECT_TRUE(nothing->LocatePath.isEmpty());
  EXPECT_TRUE(nothing->LocateURLPath.isEmpty());
  EXPECT_EQ(nothing->GetFileDisplayName(), "unknown");
  EXPECT_EQ(nothing->GetFileKind(), "unknown");
}

TEST_F(SmartFolderItemTest, PathFormsHoldingANulAreNeverTried) {
  Write(Path("work/x.txt"), "x");
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Item("work/x.txt"));
  SmartFolderItemRef copy = reference->DuplicateMe();
  // The bookmark and the relative data are cleared first, as either could find the file without
  // the path forms being looked at.
  copy->LocateMacBookmarkData.clear();
  copy->LocateRelativeData.clear();
  // The file exists under the name before the NUL. System calls end a path at the NUL, so a form
  // passed on unchecked would wrongly find x.txt.
  copy->LocateURLPath = QString(Path("work/x.txt")).append(QChar(0));
  copy->LocateShellPath = copy->LocateURLPath;
  copy->LocatePath = copy->LocateURLPath;
  EXPECT_TRUE(copy->GetFile().IsNone());
}

TEST_F(SmartFolderItemTest, ACopyFindsItsItemByItselfWithAccessClosed) {
  Write(Path("work/a.txt"), "a");
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Item("work/a.txt"));
  reference->GetXML();
  reference->GetFile();
  EXPECT_TRUE(reference->IsAccessing());
  // The copy takes the bookmark but not the open access, so it has to find the item for itself.
  SmartFolderItemRef copy = reference->DuplicateMe();
  EXPECT_FALSE(copy->IsAccessing());
  EXPECT_EQ(copy->LocateMacBookmarkData, reference->LocateMacBookmarkData);
  EXPECT_EQ(copy->GetFile(), Item("work/a.txt"));
  reference->ReleaseAccess();
  EXPECT_FALSE(reference->IsAccessing());
}

TEST_F(SmartFolderItemTest, AFailedBookmarkIsLoggedAndTheOtherFormsStillWritten) {
  // A file that is gone by the time it is referred to.
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(Item("work/gone.txt"));
  // A bookmark that cannot be made does not stop the reference: the failure is logged during
  // Create, and the name and path are still there to be written.
  ASSERT_NE(reference, nullptr);
  ASSERT_FALSE(DebugLines().isEmpty());
  EXPECT_TRUE(DebugLines()[0].contains(
      "SmartFolderItemTQR.Create: Error Creating Sandbox Bookmark: The item could not be found; "))
      << DebugLines()[0].toStdString();
  const QString xml = reference->GetXML();
  EXPECT_EQ(Field(xml, "mac_bookmark_data"), "");
  EXPECT_EQ(Field(xml, "backup_file_name"), "gone.txt");
  EXPECT_NE(Field(xml, "path"), "");
}

TEST_F(SmartFolderItemTest, TheReadersFileGettersMakeReferencesFromValues) {
  Write(Path("work/a.txt"), "a");
  const QString form = SmartFolderItemTQR::Create(Item("work/a.txt"))->GetXML();
  QDomDocument document;
  QDomElement root = document.createElement("r");
  document.appendChild(root);
  // The whole XML form is percent-encoded, so its tags travel as ordinary text inside the outer
  // document. The other two values are bare paths, which the getters accept as well.
  for (const auto& [name, value] :
       {std::pair<QString, QString>{"ref", QUrl::toPercentEncoding(form)},
        {"plain", Path("work/a.txt")},
        {"nowhere", Path("work/none.txt")}}) {
    QDomElement e = document.createElement(name);
    e.appendChild(document.createTextNode(value));
    root.appendChild(e);
  }
  root.setAttribute("empty", "");
  // toString copies the document as it stands, so the elements and the attribute have to be in
  // place before this.
  XMLData reader = XMLData::CreateFromString(document.toString(), false);
  const FolderItem fallback = Item("work/fallback");

  EXPECT_EQ(reader.GetFile("ref", fallback), Item("work/a.txt"));
  SmartFolderItemRef smart = reader.GetSmartFile("ref", nullptr);
  ASSERT_NE(smart, nullptr);
  EXPECT_EQ(smart->GetFile(), Item("work/a.txt"));
  EXPECT_EQ(reader.GetFile("plain", fallback), Item("work/a.txt"));
  // The default is for a missing name only. A value that is present but leads nowhere gives none,
  // so a lost file is not silently swapped for the fallback.
  EXPECT_TRUE(reader.GetFile("nowhere", fallback).IsNone());
  EXPECT_EQ(reader.GetFile("missing", fallback), fallback);
  EXPECT_EQ(reader.GetSmartFile("missing", smart), smart);
  // A found value that is empty makes no reference: none, not the default.
  EXPECT_TRUE(reader.GetFile("@empty", fallback).IsNone());
  EXPECT_EQ(reader.GetSmartFile("@empty", smart), nullptr);
}

}  // namespace
