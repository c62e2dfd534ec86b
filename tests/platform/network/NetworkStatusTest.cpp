// The real network status over a private message bus of its own, with a
// stand-in for NetworkManager that answers its state from another thread
// while the question blocks the main one.
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "platform/network/NetworkStatus.h"

namespace {

class FakeNetworkManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
  Q_PROPERTY(uint State READ State)

 public:
  uint State() const { return state.loadRelaxed(); }
  QAtomicInteger<uint> state = 70;
};

class NetworkStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    mDaemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(mDaemon.waitForReadyRead(10000)) << mDaemon.readAllStandardError().constData();
    mAddress = QString::fromUtf8(mDaemon.readLine().trimmed());
    mServiceThread.start();
  }
  void TearDown() override {
    if (mManager) {
      QDBusConnection::disconnectFromBus(QStringLiteral("network-manager"));
      mManager->deleteLater();
    }
    mServiceThread.quit();
    mServiceThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("asker"));
    mDaemon.kill();
    mDaemon.waitForFinished();
  }

  void StartNetworkManager() {
    mManager = new FakeNetworkManager();
    mManager->moveToThread(&mServiceThread);
    QDBusConnection service =
        QDBusConnection::connectToBus(mAddress, QStringLiteral("network-manager"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), mManager,
                                       QDBusConnection::ExportAllProperties));
  }

  QtNetworkStatus Status() {
    return QtNetworkStatus(
        [this] { return QDBusConnection::connectToBus(mAddress, QStringLiteral("asker")); });
  }

  QProcess mDaemon;
  QString mAddress;
  QThread mServiceThread;
  FakeNetworkManager* mManager = nullptr;
};

TEST_F(NetworkStatusTest, OnlyADisconnectedOrDisconnectingNetworkManagerMeansOffline) {
  StartNetworkManager();
  QtNetworkStatus status = Status();
  const struct {
    uint state;
    bool connected;
  } rows[] = {{0, true},  {10, true}, {20, false}, {30, false},
              {40, true}, {50, true}, {60, true},  {70, true}};
  for (const auto& row : rows) {
    mManager->state.storeRelaxed(row.state);
    EXPECT_EQ(status.HasNetworkConnection(), row.connected) << "state " << row.state;
  }
}

TEST_F(NetworkStatusTest, WithoutNetworkManagerOrABusTheSystemCannotTellAndCountsAsConnected) {
  EXPECT_TRUE(Status().HasNetworkConnection());
  QtNetworkStatus noBus([] {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                         QStringLiteral("nowhere"));
  });
  EXPECT_TRUE(noBus.HasNetworkConnection());
  QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace

#include "NetworkStatusTest.moc"
