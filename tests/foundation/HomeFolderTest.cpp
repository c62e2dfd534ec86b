/*
 * Exercises how the user's home folder is found and how access to it is obtained, on a simulated
 * platform whose boot volume is a temporary folder. UserHomeActualTQR keeps its answer in
 * xHomeStatic. EnsureHomeFolderScope accepts that cached folder if it is usable, and otherwise
 * turns to a stored bookmark and, when prompting is allowed, to an open panel. The outcome lands
 * in xHomeStatic, xHomeURL and xHomeWasAccessed, which outlive a test, so the fixture clears them
 * before and after each one. Tests plant an unusable cached home to force the later steps.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/QtPrinters.h"
#include "platform/SimulatedPlatform.h"

using namespace GlobalMethods;

namespace {

const QString kBookmarkKey = "GlobalHomeBookmark";

// A small file system in a temporary folder: the boot volume holds "Users"
// with the user's home, and a sandboxed process sees a home folder inside
// its container there.
class HomeFolderTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    ASSERT_TRUE(volume.isValid());
    CorePreferences::Load();
    platform.info->userShortName = "alice";
    platform.info->bootVolume.rootPath = volume.path();
    // Making this one path also creates Users/alice with a Library in it, which is what lets that
    // folder pass the home test.
    Make(kContainerHome);
    platform.info->homeFolder = Path(kContainerHome);
    // As the start-up does before its check.
    xHomeStatic = FolderItem();
    xHomeURL = QUrl();
    xHomeWasAccessed = false;
  }
  void TearDown() override {
    xHomeStatic = FolderItem();
    xHomeURL = QUrl();
    xHomeWasAccessed = false;
    PreferencesFixture::TearDown();
  }

  QString Path(const QString& relative) const { return volume.path() + "/" + relative; }
  void Make(const QString& relative) { ASSERT_TRUE(QDir().mkpath(Path(relative))); }
  // Off is an invalid variant, an entitlement that is absent, rather than one that is present and
  // false.
  void Sandbox(bool on) { platform.sandbox->entitlement = on ? QVariant(true) : QVariant(); }
  // Creating a bookmark is itself recorded by the simulated service, so the record is cleared
  // afterwards; what createdFor holds later comes from the code under test.
  void StoreBookmarkFor(const QString& relative) {
    QString error;
    CorePreferences::SetPrefsBinaryValue(kBookmarkKey,
                                         platform.bookmarks->Create(Path(relative), &error));
    platform.bookmarks->createdFor.clear();
  }
  QByteArray StoredBookmark() { return CorePreferences::GetPrefsBinaryValue(kBookmarkKey); }

  static inline const QString kRealHome = "Users/alice";
  static inline const QString kContainerHome =
      "Users/alice/Library/Containers/com.tesmer.lumetra/Data";

  SimulatedPlatform platform;
  QTemporaryDir volume;
};

// Neither folder is made on disk: without the sandbox the reported folder is taken as it is. The
// second call still gives plain-home after the platform's answer has changed, so it is read from
// the cache.
TEST_F(HomeFolderTest, UnsandboxedTheSystemHomeIsTakenOnceAndKept) {
  platform.info->homeFolder = Path("plain-home");
  EXPECT_EQ(UserHomeActualTQR(), FolderItem(Path("plain-home")));
  platform.info->homeFolder = Path("elsewhere");
  EXPECT_EQ(UserHomeActualTQR(), FolderItem(Path("plain-home")));
}

// The reported home ends four levels below Users/alice, in a folder of its Library/Containers, and
// the walk goes up from there to the folder that holds this Library.
TEST_F(HomeFolderTest, SandboxedTheWalkClimbsOutOfTheContainer) {
  Sandbox(true);
  EXPECT_EQ(UserHomeActualTQR(), FolderItem(Path(kRealHome)));
  EXPECT_EQ(xHomeStatic, FolderItem(Path(kRealHome)));
}

TEST_F(HomeFolderTest, SandboxedWithoutContainersTheUsersFolderOfTheBootVolumeIsUsed) {
  Sandbox(true);
  Make("Users/alice/Library");  // a Library, but no Containers in it
  platform.info->homeFolder = Path("Users/alice/Desktop/deep/inside");
  // With Containers gone, no folder on the way up qualifies, so the answer is put together from
  // the boot volume's Users folder and the short name alice.
  ASSERT_TRUE(QDir(Path("Users/alice/Library/Containers")).removeRecursively());
  EXPECT_EQ(UserHomeActualTQR(), FolderItem(Path(kRealHome)));

  // No "Users" on the volume: none, and the next call walks again.
  xHomeStatic = FolderItem();
  platform.info->bootVolume.rootPath = Path("empty-volume");
  Make("empty-volume");
  EXPECT_TRUE(UserHomeActualTQR().IsNone());
  // Only Users is made, not alice inside it: the fallback needs the Users folder to exist and then
  // appends the short name.
  Make("empty-volume/Users");
  EXPECT_EQ(UserHomeActualTQR(), FolderItem(Path("empty-volume/Users/alice")));
}

// The cache starts empty, so the call fills it by the walk and finds Users/alice usable. A
// bookmark that fails to resolve would be removed, so the stored bytes still being there shows
// that no resolution was tried.
TEST_F(HomeFolderTest, AUsableCachedHomeNeedsNoBookmark) {
  Sandbox(true);
  platform.bookmarks->resolveError = "would fail";
  CorePreferences::SetPrefsBinaryValue(kBookmarkKey, "anything");
  EXPECT_TRUE(EnsureHomeFolderScope(nullptr, false));
  EXPECT_EQ(xHomeStatic, FolderItem(Path(kRealHome)));
  EXPECT_TRUE(platform.bookmarks->started.isEmpty());
  EXPECT_EQ(StoredBookmark(), "anything");
}

TEST_F(HomeFolderTest, ABookmarkThatFailsToResolveIsRemoved) {
  // Outside the sandbox the reported home is the fallback once the bookmark has failed, so the
  // result follows whether that folder exists: Users/alice does, Users/nobody does not. In the
  // sandbox the failure is final, even though the reported folder exists.
  struct Row {
    bool sandboxed;
    bool homeExists;
    bool expected;
  } rows[] = {{true, true, false}, {false, true, true}, {false, false, false}};
  for (const Row& row : rows) {
    Sandbox(row.sandboxed);
    platform.info->homeFolder = Path(row.homeExists ? "Users/alice" : "Users/nobody");
    xHomeStatic = FolderItem(Path("gone"));  // fails the home test
    // Stored again for each row, because the row before had its bookmark removed.
    StoreBookmarkFor("Users/alice");
    platform.bookmarks->resolveError = "The file could not be found.";
    EXPECT_EQ(EnsureHomeFolderScope(nullptr, false), row.expected)
        << row.sandboxed << row.homeExists;
    EXPECT_TRUE(StoredBookmark().isEmpty());
    EXPECT_TRUE(platform.panels->lastOpen == std::nullopt);
  }
  EXPECT_TRUE(platform.messageBox->Shown().isEmpty());
}

TEST_F(HomeFolderTest, AGoodBookmarkGrantsAccessAndAStaleOneIsMadeAgain) {
  Sandbox(true);
  xHomeStatic = FolderItem(Path("gone"));
  StoreBookmarkFor(kRealHome);
  // A stale bookmark still resolves and grants access; it only has to be replaced by a new one for
  // the same folder.
  platform.bookmarks->resolveStale = true;

  EXPECT_TRUE(EnsureHomeFolderScope(nullptr, false));
  EXPECT_EQ(xHomeStatic, FolderItem(Path(kRealHome)));
  EXPECT_EQ(xHomeURL, QUrl::fromLocalFile(Path(kRealHome)));
  EXPECT_TRUE(xHomeWasAccessed);
  EXPECT_EQ(platform.bookmarks->createdFor, QStringList{Path(kRealHome)});
  EXPECT_FALSE(StoredBookmark().isEmpty());

  // A second resolution stops the access the first one started.
  xHomeStatic = FolderItem(Path("gone"));
  // The bookmark made again in the first call is resolved as a good one this time; the cached home
  // was spoiled once more so that the call gets as far as the bookmark.
  platform.bookmarks->resolveStale = false;
  EXPECT_TRUE(EnsureHomeFolderScope(nullptr, false));
  EXPECT_EQ(platform.bookmarks->stopped, QList<QUrl>{QUrl::fromLocalFile(Path(kRealHome))});
  // Two starts against one stop leave just the latest access open.
  EXPECT_EQ(platform.bookmarks->started.size(), 2);
}

// Resolving succeeds here. It is the home test on the resulting folder that fails, and the
// bookmark is then removed just like one that cannot be resolved.
TEST_F(HomeFolderTest, ABookmarkToAFolderThatIsNoHomeIsRemoved) {
  Sandbox(true);
  Make("not-a-home");  // no Library inside
  xHomeStatic = FolderItem(Path("gone"));
  StoreBookmarkFor("not-a-home");
  EXPECT_FALSE(EnsureHomeFolderScope(nullptr, false));
  EXPECT_TRUE(StoredBookmark().isEmpty());
}

// Stands for the user granting access in the panel: runs a step as it opens.
class GrantingPanels : public RecordingFilePanels {
 public:
  std::optional<QStringList> RunOpenPanel(const OpenPanelSettings& settings) override {
    // The step runs before the answer is returned, so the caller already sees the changed file
    // system when it checks the chosen folder.
    if (onOpen) onOpen();
    return RecordingFilePanels::RunOpenPanel(settings);
  }
  std::function<void()> onOpen;
};

// Each row hides the home's Library, checks that a call without prompt fails silently, then
// prompts and compares the result, the messages and the stored bookmark. Only choosing the exact
// home folder and being able to bookmark it succeeds.
TEST_F(HomeFolderTest, ASandboxedUserIsAskedForTheHomeFolderOnlyWithPrompt) {
  Sandbox(true);
  auto owned = std::make_unique<GrantingPanels>();
  // Ownership moves to Platform below, so this plain pointer is kept to set answers and read the
  // recorded settings; it is valid only while those panels stay installed.
  GrantingPanels* panels = owned.get();
  Platform::SetFilePanels(std::move(owned));
  // Where the file system tells letter case apart, this is a second folder with a Library of its
  // own, so it would pass the home test and is refused for its spelling alone.
  Make("Users/ALICE/Library");
  const QString library = Path("Users/alice/Library");
  const QString away = Path("Users/alice/Library.away");
  // Until the user grants access, the home folder's Library is out of reach.
  panels->onOpen = [&] { QFile::rename(away, library); };

  struct Row {
    const char* what;
    std::optional<QStringList> chosen;
    QString createError;
    bool expected;
    QStringList messages;
  } rows[] = {
      {"cancelled", std::nullopt, "", false, {}},
      {"another folder",
       QStringList{Path("Users")},
       "",
       false,
       {"Please select your Home folder."}},
      {"another letter case",
       QStringList{Path("Users/ALICE")},
       "",
       false,
       {"Please select your Home folder."}},
      {"no bookmark",
       QStringList{Path(kRealHome)},
       "denied",
       false,
       {"Failed to create Home folder permission bookmark."}},
      {"the home folder", QStringList{Path(kRealHome)}, "", true, {}},
  };
  // The successful row must stay last: it leaves a bookmark behind, while the rows before it rely
  // on none being stored, and the checks after the loop read the state it leaves.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Works for each row because the panel opened in the row before has moved the Library back.
    ASSERT_TRUE(QFile::rename(library, away));
    panels->lastOpen.reset();
    panels->openAnswer = row.chosen;
    platform.messageBox->Clear();
    platform.bookmarks->createError = row.createError;
    // The cached folder is the right one, but without its Library it fails the home test, so the
    // call cannot stop at the cache.
    xHomeStatic = FolderItem(Path(kRealHome));

    // No panel opens without prompt, so the Library stays hidden for the prompting call that
    // follows.
    EXPECT_FALSE(EnsureHomeFolderScope(nullptr, false));
    EXPECT_FALSE(panels->lastOpen.has_value());

    EXPECT_EQ(EnsureHomeFolderScope(nullptr, true), row.expected);
    ASSERT_TRUE(panels->lastOpen.has_value());
    EXPECT_EQ(platform.messageBox->Shown(), row.messages);
    EXPECT_EQ(StoredBookmark().isEmpty(), !row.expected);
  }

  const OpenPanelSettings& asked = *panels->lastOpen;
  EXPECT_EQ(asked.title, "Grant Home Folder Access");
  EXPECT_EQ(asked.message, "Select your Home folder to allow scanning and cleaning.");
  EXPECT_EQ(asked.prompt, "Grant Access");
  // The panel starts in the home the platform reports, which is the one inside the container, not
  // the one the user is expected to pick.
  EXPECT_EQ(asked.directory, Path(kContainerHome));
  EXPECT_TRUE(asked.canChooseDirectories);
  EXPECT_FALSE(asked.canChooseFiles);
  EXPECT_EQ(xHomeStatic, FolderItem(Path(kRealHome)));
  EXPECT_EQ(xHomeURL, QUrl::fromLocalFile(Path(kRealHome)));
  EXPECT_TRUE(xHomeWasAccessed);
}

// Prompting is allowed, yet no panel opens: outside the sandbox a missing folder is told by the
// return value alone.
TEST_F(HomeFolderTest, AMissingHomeFolderReadsAsUnusableWithoutAnyMessage) {
  platform.info->homeFolder = Path("Users/nobody");
  EXPECT_FALSE(EnsureHomeFolderScope(nullptr, true));
  EXPECT_TRUE(platform.messageBox->Shown().isEmpty());
  EXPECT_FALSE(platform.panels->lastOpen.has_value());
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

}  // namespace
