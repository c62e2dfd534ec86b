/*
 * Pins down how names and paths turn into text, how temporary items are named and reserved, how
 * sizes are formatted, and what reveal, bundle and icon lookups do with missing items. The plain
 * TEST suites work on text alone; those on the fixture use a folder tree under root, where Path
 * gives a path text and Item the matching folder item. Several tests first replace shared state,
 * such as the home folder, the random generator, the workspace or the default locale, and then
 * make the call that depends on it, so that order must stay.
 */
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "base/RuntimeException.h"
#include "io/Bundle.h"
#include "io/FolderItemExtension.h"
#include "io/IoTestSupport.h"
#include "platform/workspace/Workspace.h"

using namespace FolderItemExtension;

namespace {

// Adds nothing to IoTest; it gives the tests below a suite name of their own on top of that
// set-up.
class FileNamesTest : public IoTest {};

TEST(FileNameTextTest, ExtensionsAndNames) {
  struct Row {
    QString name, extension, withDot, withoutExtension;
  } rows[] = {
      {"report.final.txt", "txt", ".txt", "report.final"},
      {"README", "", "", "README"},
      {".profile", "", "", ".profile"},
      {".tar.gz", "gz", ".gz", ".tar"},
      {"archive.", "", ".", "archive"},
      {"a..b", "b", ".b", "a."},
  };
  // The last dot splits the name unless it is the first character: .profile has no extension,
  // while .tar.gz still gives gz. Only the form with the dot tells a trailing dot from none: "."
  // for archive. but nothing for README.
  for (const Row& row : rows) {
    EXPECT_EQ(FileExtension(row.name, false), row.extension) << row.name.toStdString();
    EXPECT_EQ(FileExtension(row.name, true), row.withDot) << row.name.toStdString();
    EXPECT_EQ(FileNameWithoutExtension(row.name), row.withoutExtension) << row.name.toStdString();
  }
}

TEST(FileNameTextTest, NewExtensionKeepsTheNameWithin255Characters) {
  EXPECT_EQ(FileNameWithNewExtension("notes.txt", ".html"), "notes.html");
  const QString longName(300, 'n');
  // The name is cut, not the extension: 255 less the 5 characters of .html leaves 250.
  EXPECT_EQ(FileNameWithNewExtension(longName, ".html"), QString(250, 'n') + ".html");
  // A character outside the BMP counts once and is never split.
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
  // Each clef takes two UTF-16 units in a QString, so size() does not count characters here. Less
  // the 4 characters of .txt, 251 clefs remain, which is left(502).
  QString wide;
  for (int i = 0; i < 300; ++i) wide += clef;
  QString cut = FileNameWithNewExtension(wide, ".txt");
  EXPECT_EQ(cut, wide.left(251 * 2) + ".txt");
  // An extension of 255 characters or more leaves nothing of the name.
  EXPECT_EQ(FileNameWithNewExtension("name", QString(300, 'e')), QString(300, 'e'));
}

TEST(FileNameTextTest, CleanFileNameReplacesEachForbiddenCharacter) {
  EXPECT_EQ(CleanFileName("a:b/c\\d*e<f>g|h?i\""), "a_b_c_d_e_f_g_h_i_");
  EXPECT_EQ(CleanFileName("  keep spaces.txt "), "  keep spaces.txt ");
}

TEST_F(FileNamesTest, PathShortensOnlyInsideTheHomeFolder) {
  QDir(root.path()).mkpath("home/Documents/Notes");
  QDir(root.path()).mkpath("homeless");
  QDir(root.path()).mkpath("HOME");
  struct Row {
    QString item;
    QString shortened;
  } rows[] = {
      {Path("home"), "~/"},
      {Path("home/Documents/Notes/a.txt"), "~/Documents/Notes/a.txt"},
      {Path("homeless/x"), Path("homeless/x")},  // a sibling whose name starts like home
      {Path("HOME/x"), Path("HOME/x")},          // paths are case-sensitive here
  };
  // The home folder itself becomes ~/ with the slash. The file a.txt was not created, so an item
  // need not exist to be shortened.
  for (const Row& row : rows) {
    EXPECT_EQ(PathTQR(FolderItem(row.item), true), row.shortened) << row.item.toStdString();
    EXPECT_EQ(PathTQR(FolderItem(row.item), false), row.item);
  }
  EXPECT_THROW(PathTQR(FolderItem(), false), NilObjectException);
  // A home folder that does not exist shortens nothing.
  GlobalMethods::xHomeStatic = Item("gone");
  EXPECT_EQ(PathTQR(Item("gone/x"), true), Path("gone/x"));
}

TEST_F(FileNamesTest, TildeExpandsToTheHomeFolder) {
  EXPECT_EQ(UNIXPathToAbsoluteTQR("~/Documents"), Path("home/Documents"));
  EXPECT_EQ(UNIXPathToAbsoluteTQR("~"), Path("home"));
  EXPECT_EQ(UNIXPathToAbsoluteTQR("/etc/~x"), "/etc/~x");
  EXPECT_EQ(UNIXPathToFolderItemTQR("~/a/b"), Item("home/a/b"));
  EXPECT_EQ(UNIXPathToFolderItemTQR("/srv/x"), FolderItem("/srv/x"));
}

TEST_F(FileNamesTest, TemporaryItemsHaveFreshNamesAndDoNotExist) {
  const QRegularExpression form("^TQRTemp-[a-z0-9]{20}\\.html$");
  // With a none item as folder the shared temporary folder is used, tmp under root here. With
  // false the name is only proposed and nothing is created.
  FolderItem item = GetTempFolderItemTQR(false, ".html", FolderItem());
  ASSERT_FALSE(item.IsNone());
  EXPECT_TRUE(form.match(item.Name()).hasMatch()) << item.Name().toStdString();
  // 8 characters of TQRTemp-, 20 random ones and 5 of .html make 33.
  EXPECT_EQ(item.Name().size(), 33);
  EXPECT_EQ(item.Parent(), Item("tmp"));
  EXPECT_FALSE(item.Exists());

  // The same draw again finds its first name taken and moves on.
  Write(item.NativePath(), "taken");
  // This must be the seed the first draw started from. With another one the two names would differ
  // anyway, and the retry after a taken name would go untested.
  GlobalMethods::MasterRandom = std::make_unique<QRandomGenerator>(1234);
  FolderItem next = GetTempFolderItemTQR(false, ".html", FolderItem());
  EXPECT_NE(next, item);
  EXPECT_FALSE(next.Exists());

  // Extensions are cleaned; reserving creates an empty private file.
  FolderItem reserved = GetTempFolderItemTQR(true, ".a/b", Item("work"));
  ASSERT_FALSE(reserved.IsNone());
  EXPECT_TRUE(reserved.Name().endsWith(".a_b"));
  EXPECT_TRUE(reserved.Exists());
  EXPECT_EQ(reserved.Length(), 0);
  EXPECT_EQ(Mode(reserved.NativePath()), 0600);
}

TEST_F(FileNamesTest, TemporaryItemsWithoutTheSharedGeneratorStillHaveTheForm) {
  GlobalMethods::MasterRandom.reset();
  FolderItem item = GetTempFolderItemTQR(false, "", FolderItem());
  ASSERT_FALSE(item.IsNone());
  EXPECT_TRUE(item.Name().startsWith("TQRTemp-"));
  // The prefix alone has 8 characters, so more than 8 means something was added to tell the names
  // apart.
  EXPECT_GT(item.Name().size(), 8);
  EXPECT_FALSE(item.Exists());
  EXPECT_TRUE(Entries(Path("tmp")).isEmpty()) << "the system's temporary file is gone again";
}

TEST_F(FileNamesTest, TemporaryItemsNeedAUsableFolder) {
  Write(Path("plain"), "x");
  // Neither a missing folder nor a plain file can hold the item. The answer is a none item, not an
  // exception, so callers have to test IsNone.
  EXPECT_TRUE(GetTempFolderItemTQR(false, "", Item("missing")).IsNone());
  EXPECT_TRUE(GetTempFolderItemTQR(false, "", Item("plain")).IsNone());
  Folders->temporary.clear();
  EXPECT_TRUE(GetTempFolderItemTQR(false, "", FolderItem()).IsNone());
}

TEST_F(FileNamesTest, TemporaryNameThatNoDrawCanChangeGivesNone) {
  // 255 characters of extension leave no room for the random part: the name
  // is always the same, and once it is taken no draw can free it.
  const QString extension = "." + QString(254, 'e');
  // The dot and 254 letters fill all 255 characters. The test also shows that the search for a
  // free name ends instead of drawing for ever.
  Write(Path("work/") + extension, "taken");
  EXPECT_TRUE(GetTempFolderItemTQR(false, extension, Item("work")).IsNone());
}

TEST(FormatFileSizeTest, UnitsAndTrimming) {
  // The grouping comma and the decimal point in the expected texts come from the default locale,
  // so it is fixed before the first call.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Row {
    double bytes;
    // 0 picks a decimal unit by size and -1 a binary one, while 1 keeps bytes. 2, 4 and 8 force
    // KB, MB and TB; 3, 7 and 9 force KiB, GiB and TiB. 10 and -2 are outside the range and give
    // an empty text.
    int unit;
    QString kept, cut;  // keepDecimal True, then False
  } rows[] = {
      {-1, 0, "--", "--"},
      {-1, -1, "--", "--"},
      {-1, 1, "--", "--"},
      {0, 0, "0 bytes", "0 bytes"},
      {0, -1, "0 bytes", "0 bytes"},
      {1, 0, "1 byte", "1 byte"},
      {1, -1, "1 byte", "1 byte"},
      {1, 1, "1 byte", "1 byte"},
      {999, 0, "999 bytes", "999 bytes"},
      {999, -1, "999 bytes", "999 bytes"},
      {1000, 0, "1 KB", "1 KB"},
      {1000, -1, "1,000 bytes", "1,000 bytes"},
      {1000, 1, "1,000 bytes", "1,000 bytes"},
      {1536, 0, "1.5 KB", "1 KB"},
      {1536, -1, "1.5 KiB", "1 KiB"},
      {1536, 1, "1,536 bytes", "1,536 bytes"},
      {1048576, 0, "1 MB", "1 MB"},
      {1048576, -1, "1 MiB", "1 MiB"},
      {1048576, 1, "1,048,576 bytes", "1,048,576 bytes"},
      {-1536, 0, "-1.5 KB", "-1 KB"},
      {-1536, -1, "-1.5 KiB", "-1 KiB"},
      {-1536, 1, "-1,536 bytes", "-1,536 bytes"},
      {17.2e9, 0, "17.2 GB", "17 GB"},
      {2e12, 0, "2 TB", "2 TB"},
      {3e15, 0, "3 PB", "3 PB"},
      {5e18, 0, "5,000 PB", "5,000 PB"},
      {1125899906842624.0, -1, "1 PiB", "1 PiB"},
      {999, 2, "1 KB", "1 KB"},
      {1048576, 2, "1,048.6 KB", "1,048 KB"},
      {1048576, 3, "1,024 KiB", "1,024 KiB"},
      {1536, 4, "0 MB", "0 MB"},
      {3221225472.0, 7, "3 GiB", "3 GiB"},
      {5e12, 8, "5 TB", "5 TB"},
      {1099511627776.0 * 2, 9, "2 TiB", "2 TiB"},
      {1536, 10, "", ""},
      {1536, -2, "", ""},
  };
  // The value is rounded to one decimal before that decimal is dropped: 999 in KB is 0.999, rounds
  // to 1.0 and reads "1 KB" in both columns, while 1,048.576 becomes 1,048.6 and is cut to 1,048.
  // Exactly -1 gives "--", but -1536 is formatted with its sign. PB is the largest decimal unit,
  // so 5e18 stays at 5,000 PB.
  for (const Row& row : rows) {
    EXPECT_EQ(FormatFileSize(row.bytes, row.unit, true), row.kept)
        << row.bytes << " unit " << row.unit;
    EXPECT_EQ(FormatFileSize(row.bytes, row.unit, false), row.cut)
        << row.bytes << " unit " << row.unit;
  }
  QLocale::setDefault(QLocale::system());
}

TEST_F(FileNamesTest, RevealShowsExistingItemsAndBeepsOtherwise) {
  auto workspace = std::make_unique<RecordingWorkspace>();
  // The platform takes over the workspace on the next line, so the pointer for reading its records
  // has to be taken before the move.
  RecordingWorkspace* recorder = workspace.get();
  Platform::SetWorkspace(std::move(workspace));
  Write(Path("work/a.txt"), "x");
  RevealTQR(Item("work/a.txt"));
  EXPECT_EQ(recorder->revealed, QStringList{Path("work/a.txt")});
  EXPECT_EQ(recorder->beeps, 0);
  RevealTQR(Item("work/missing"));
  RevealTQR(FolderItem());
  EXPECT_EQ(recorder->beeps, 2);
  recorder->failReveal = "No file manager";
  RevealTQR(Item("work/a.txt"));
  // The count runs on from the two beeps above. Only the failed reveal writes a debug line; the
  // missing item and the none item beep without one.
  EXPECT_EQ(recorder->beeps, 3);
  EXPECT_EQ(DebugLines(), QStringList{"No file manager"});
}

// The bundle of a program folder reads the desktop entry installed with the
// program, or the one the build writes beside it.
TEST_F(FileNamesTest, ABundleReadsTheDesktopEntryOfItsProgramFolder) {
  // The file receives \s, the desktop entry escape for a space, so Comment reads as "Modes and
  // rates". The second group has a Name too, which must not replace the first.
  const QByteArray entry =
      "[Desktop Entry]\nType=Application\nName=Lumetra\nComment=Modes\\sand rates\n"
      "[Desktop Action quit]\nName=Quit\n";
  for (const char* folder :
       {"usr/bin", "usr/share/applications", "build/share", "broken/share", "elsewhere/bin"})
    QDir().mkpath(Path(folder));
  Write(Path("usr/share/applications/com.tesmer.lumetra.desktop"), entry);
  Write(Path("build/share/com.tesmer.lumetra.desktop"), entry);
  Write(Path("broken/share/com.tesmer.lumetra.desktop"), "not an entry\n");
  const struct {
    const char* folder;
    QString name;
  } rows[] = {
      {"usr/bin", "Lumetra"}, {"build", "Lumetra"}, {"elsewhere/bin", ""},
      {"broken", ""},         {"missing", ""},
  };
  // The entry for usr/bin lies in the neighbouring share/applications, the one for build in its
  // own share folder. A folder without an entry, a malformed entry and a missing folder still give
  // a bundle, just without these values.
  for (const auto& row : rows) {
    const std::shared_ptr<Bundle> bundle = BundleTQR(Item(row.folder));
    ASSERT_TRUE(bundle) << row.folder;
    const QVariantMap info = bundle->InfoDictionary();
    EXPECT_EQ(info.value("Name").toString(), row.name) << row.folder;
    EXPECT_EQ(info.value("Comment").toString(), row.name.isEmpty() ? "" : "Modes and rates")
        << row.folder;
    // Only the entry's own group: a declaration it lacks reads as none.
    EXPECT_FALSE(info.value("NSUIElement").toBool()) << row.folder;
  }
  EXPECT_THROW(BundleTQR(FolderItem()), NilObjectException);
}

TEST_F(FileNamesTest, IconOnlyForExistingItems) {
  EXPECT_TRUE(IconTQR(Item("work/missing"), 32).isNull());
  EXPECT_TRUE(IconTQR(FolderItem(), 32).isNull());
  QPixmap icon = IconTQR(Item("work"), 32);
  // A null icon is accepted even for an existing folder, since the platform running the tests may
  // have none to offer; only the size of a real one is fixed.
  if (!icon.isNull()) {
    EXPECT_EQ(icon.size(), QSize(32, 32));
  }
}

}  // namespace
