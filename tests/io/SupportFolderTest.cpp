#include "base/RuntimeException.h"
#include "io/FolderItemExtension.h"
#include "io/IoTestSupport.h"

using namespace FolderItemExtension;

namespace {

class SupportFolderTest : public IoTest {
 protected:
  QString Support() const { return Path("data/com.tesmer.lumetra"); }
};

TEST(FolderItemTest, ChildNeverLeavesItsFolder) {
  FolderItem folder("/srv/data");
  for (const char* bad : {"", ".", "..", "a/b", "/etc"})
    EXPECT_TRUE(folder.Child(bad).IsNone()) << bad;
  EXPECT_EQ(folder.Child("..x").NativePath(), "/srv/data/..x");
  EXPECT_EQ(FolderItem("/").Child("etc").NativePath(), "/etc");
  EXPECT_TRUE(FolderItem("/").Parent().IsNone());
  EXPECT_EQ(FolderItem("/etc").Parent().NativePath(), "/");
  EXPECT_EQ(FolderItem("/srv//data/./x/").NativePath(), "/srv/data/x");
}

TEST_F(SupportFolderTest, LookingOnlyWalkNeedsTheParentOfTheLastItem) {
  QDir(root.path()).mkpath("work/a/b");
  const FolderItem base = Item("work");
  struct Row {
    QStringList names;
    QString expected;  // empty: none
  } rows[] = {
      {{"a", "b", "c"}, Path("work/a/b/c")},  // c missing, a/b exists
      {{"a", "x", "y"}, ""},                  // a/x missing
      {{}, Path("work")},
      {{"a", "..", "b"}, ""},  // a name that would leave the folder
  };
  for (const Row& row : rows)
    EXPECT_EQ(GetSubFolderItemTQR(base, row.names).NativePath(), row.expected)
        << row.names.join("/").toStdString();
  EXPECT_TRUE(GetSubFolderItemTQR(FolderItem("/"), QStringList{}).IsNone());
  EXPECT_TRUE(GetSubFolderItemTQR(FolderItem(), "a").IsNone());
  // The list form takes its arguments as the array.
  EXPECT_EQ(GetSubFolderItemTQR(base, "a", "b", "c"), Item("work/a/b/c"));
  EXPECT_TRUE(Entries(Path("work/a/b")).isEmpty()) << "nothing is created";
}

TEST_F(SupportFolderTest, CreatingWalkMakesEveryFolderButTheLast) {
  FolderItem reached = GetSubFolderItemTQR(true, Item("work"), "x", "y", "z");
  EXPECT_EQ(reached, Item("work/x/y/z"));
  EXPECT_TRUE(Item("work/x/y").IsFolder());
  EXPECT_FALSE(reached.Exists());
  // No names: the base itself, even when it does not exist.
  EXPECT_EQ(GetSubFolderItemTQR(true, Item("missing"), QStringList{}), Item("missing"));
  EXPECT_FALSE(Item("missing").Exists());
  EXPECT_TRUE(DebugLines().isEmpty());
}

TEST_F(SupportFolderTest, CreatingWalkStopsAtAFileAndLogsItsPath) {
  Write(Path("work/x"), "file");
  EXPECT_TRUE(GetSubFolderItemTQR(true, Item("work"), "x", "y").IsNone());
  EXPECT_EQ(
      DebugLines(),
      QStringList{Path("work/x") + " is a file not a folder and there is more traversing to do."});
  // As the last name the file is simply the answer.
  EXPECT_EQ(GetSubFolderItemTQR(true, Item("work"), "x"), Item("work/x"));
}

TEST_F(SupportFolderTest, CreatingWalkLogsAFolderItCannotMake) {
  // A parent that is a file makes mkdir fail with ENOTDIR.
  Write(Path("plain"), "file");
  EXPECT_TRUE(GetSubFolderItemTQR(true, Item("plain"), "a", "b").IsNone());
  // The path is that of the folder that could not be made.
  EXPECT_EQ(DebugLines(), QStringList{"Failed to create required sub folder a in: " +
                                      Path("plain/a") + "; Error: Not a directory"});
}

TEST_F(SupportFolderTest, SupportFolderLookups) {
  // Neither the support folder nor the last item is ever created.
  EXPECT_EQ(GetLocalSupportFileTQR(true, true, "Updates"), FolderItem(Support() + "/Updates"));
  EXPECT_EQ(GetLocalSupportFileTQR(true, true, QStringList{}), FolderItem(Support()));
  EXPECT_FALSE(FolderItem(Support()).Exists());
  // Looking only: none while the support folder is missing.
  EXPECT_TRUE(GetLocalSupportFileTQR(false, true, "x").IsNone());

  QDir().mkpath(Support());
  EXPECT_EQ(GetLocalSupportFileTQR(true, true, "a", "b"), FolderItem(Support() + "/a/b"));
  EXPECT_TRUE(FolderItem(Support() + "/a").IsFolder());
  EXPECT_FALSE(FolderItem(Support() + "/a/b").Exists());
  EXPECT_EQ(GetLocalSupportFileTQR(false, true, "x"), FolderItem(Support() + "/x"));
}

TEST_F(SupportFolderTest, ResourcesAreFoundInstalledThenBesideTheExecutable) {
  QDir(root.path()).mkpath("share");
  QDir(root.path()).mkpath("bin");
  Folders->resources = Path("share");
  Folders->besideExecutable = Path("bin");
  // Neither has it: the missing item beside the executable.
  EXPECT_EQ(GetLocalSupportFileTQR(false, false, "versionhistory.html"),
            Item("bin/versionhistory.html"));
  Write(Path("bin/versionhistory.html"), "beside");
  EXPECT_EQ(GetLocalSupportFileTQR(false, false, "versionhistory.html"),
            Item("bin/versionhistory.html"));
  Write(Path("share/versionhistory.html"), "installed");
  EXPECT_EQ(GetLocalSupportFileTQR(false, false, "versionhistory.html"),
            Item("share/versionhistory.html"));
}

TEST_F(SupportFolderTest, CreatingAmongTheResourcesIsRefused) {
  try {
    GetLocalSupportFileTQR(true, false, "anything");
    FAIL() << "no error";
  } catch (const UnsupportedOperationException& e) {
    EXPECT_EQ(e.Message(),
              "It is not possible to create missing folders within the App Bundle. Remind the "
              "develoepr they "
              "need to update their code.");
  }
}

}  // namespace
