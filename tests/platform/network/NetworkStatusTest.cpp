// The real network status over a private message bus of its own, with a
// stand-in for NetworkManager that answers its state from another thread
// while the question blocks the main one.
#include "platform/PrivateBusTest.h"
#include "platform/network/NetworkStatus.h"

namespace {

class FakeNetworkManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
  Q_PROPERTY(uint State READ State)

 public:
  // Read on the thread that answers the bus while the test sets it on the main one, hence the
  // atomic.
  uint State() const { return state.loadRelaxed(); }
  QAtomicInteger<uint> state = 70;
};

class NetworkStatusTest : public PrivateBusTest {
 protected:
  void StartNetworkManager() {
    mManager = new FakeNetworkManager();
    Serve(mManager, QStringLiteral("org.freedesktop.NetworkManager"),
          QStringLiteral("/org/freedesktop/NetworkManager"), QDBusConnection::ExportAllProperties);
  }

  // The returned status asks for its connection through this fixture, so it must not outlive the
  // test.
  QtNetworkStatus Status() {
    return QtNetworkStatus([this] { return Asker(); });
  }

  // Null until StartNetworkManager has run.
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
  // One status object serves all rows, so each answer must follow the state as it is now: after 10
  // gave true, 20 must give false.
  for (const auto& row : rows) {
    mManager->state.storeRelaxed(row.state);
    EXPECT_EQ(status.HasNetworkConnection(), row.connected) << "state " << row.state;
  }
}

TEST_F(NetworkStatusTest, WithoutNetworkManagerOrABusTheSystemCannotTellAndCountsAsConnected) {
  // The private bus is there, but StartNetworkManager was not called, so nobody on it answers for
  // NetworkManager.
  EXPECT_TRUE(Status().HasNetworkConnection());
  QtNetworkStatus noBus([] {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                         QStringLiteral("nowhere"));
  });
  EXPECT_TRUE(noBus.HasNetworkConnection());
  // Qt keeps connections by name for the whole process, so the name is given up once the status
  // has been asked.
  QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace

#include "NetworkStatusTest.moc"
