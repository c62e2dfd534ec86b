// Revealing an item over a private message bus of its own, with a stand-in
// file manager that answers from another thread while the question blocks
// the main one; the folder opener records what it is asked for.
#include <gtest/gtest.h>

#include <QDBusContext>
#include <QMutex>
#include <atomic>

#include "base/RuntimeException.h"
#include "platform/PrivateBusTest.h"
#include "platform/workspace/Workspace.h"

namespace {

// ShowItems can run on another thread while a test reads the result, so the list is guarded by a
// mutex and the refusal flag is atomic.
class FakeFileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // Returns a copy made under the lock, so the caller can compare it after the lock is released.
  QStringList Shown() {
    QMutexLocker lock(&mMutex);
    return mShown;
  }
  std::atomic<bool> refuse = false;

 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    if (refuse.load()) {
      // Replaces the empty success reply a void slot would otherwise send. Nothing is recorded for
      // a refused call.
      sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
      return;
    }
    QMutexLocker lock(&mMutex);
    mShown += uris;
  }

 private:
  QMutex mMutex;
  QStringList mShown;
};

class WorkspaceTest : public PrivateBusTest {
 protected:
  void StartFileManager() {
    mFileManager = new FakeFileManager();
    // ExportAllSlots puts ShowItems on the bus; Shown is no slot and stays local to the test.
    Serve(mFileManager, QStringLiteral("org.freedesktop.FileManager1"),
          QStringLiteral("/org/freedesktop/FileManager1"), QDBusConnection::ExportAllSlots);
  }

  // The result captures the fixture, so it must not outlive the test. The flag sets what the
  // opener reports; the folder is recorded either way.
  LinuxWorkspace Asking(bool folderOpens = true) {
    return LinuxWorkspace([this] { return Asker(); },
                          [this, folderOpens](const QUrl& folder) {
                            openedFolders << folder.toString();
                            return folderOpens;
                          });
  }

  FakeFileManager* mFileManager = nullptr;
  QStringList openedFolders;
};

TEST_F(WorkspaceTest, TheFileManagerShowsTheItemSelected) {
  StartFileManager();
  LinuxWorkspace workspace = Asking();
  workspace.RevealInFileManager("/home/ann/My Reports/report #1.txt");
  // The space and the # must arrive encoded, as %20 and %23; a bare # would begin a URL fragment
  // and cut the name short.
  EXPECT_EQ(mFileManager->Shown(), QStringList{"file:///home/ann/My%20Reports/report%20%231.txt"});
  EXPECT_TRUE(openedFolders.isEmpty());
}

TEST_F(WorkspaceTest, WithoutAFileManagerThatAnswersTheFolderOpens) {
  // Nobody owns the name on this bus.
  Asking().RevealInFileManager("/home/ann/My Reports/report.txt");
  // QUrl::toString() shows the space decoded, unlike the URI sent over the bus.
  EXPECT_EQ(openedFolders, QStringList{"file:///home/ann/My Reports"});

  // A file manager that refuses.
  StartFileManager();
  mFileManager->refuse.store(true);
  openedFolders.clear();
  Asking().RevealInFileManager("/srv/a.txt");
  EXPECT_EQ(openedFolders, QStringList{"file:///srv"});

  // No bus at all.
  openedFolders.clear();
  // connectToBus returns an unconnected connection here instead of throwing.
  LinuxWorkspace noBus(
      [] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             QStringLiteral("nowhere"));
      },
      [this](const QUrl& folder) {
        openedFolders << folder.toString();
        return true;
      });
  noBus.RevealInFileManager("/srv/b.txt");
  // Qt keeps a named connection registered until it is disconnected by name.
  QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
  EXPECT_EQ(openedFolders, QStringList{"file:///srv"});
}

TEST_F(WorkspaceTest, NothingThatCanShowTheItemIsAnError) {
  LinuxWorkspace workspace = Asking(false);
  // No file manager was started and the opener reports failure, so both routes are exhausted.
  EXPECT_THROW(workspace.RevealInFileManager("/srv/a.txt"), PlatformException);
}

}  // namespace

#include "WorkspaceTest.moc"
