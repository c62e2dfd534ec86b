// What the network holds between the twice-daily checks, over the real
// connection service and a local HTTPS server.
#include "app/PlatformSetup.h"
#include "foundation/HeapTrim.h"
#include "foundation/ResetRegistry.h"
#include "io/NetworkTestSupport.h"
#include "support/LocalHttpsServer.h"

namespace {

class NetworkReleaseTest : public RealNetworkTest {
 protected:
  void TearDown() override {
    ResetRegistry::ResetAll();
    RealNetworkTest::TearDown();
  }
};

// The network code goes a second after the start, and again a second after
// each check has ended, with the heap the check freed.
TEST_F(NetworkReleaseTest, TheNetworkCodeGoesASecondAfterTheStartAndAfterEachCheck) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  int releases = 0;
  int trims = 0;
  HeapTrim::Trimmer() = [&trims] { ++trims; };
  auto& service = dynamic_cast<QtConnectionService&>(Platform::connectionService());
  PlatformSetup::WatchConnections(service, [&releases] { ++releases; });
  clock.Advance(999);
  EXPECT_EQ(releases, 0);
  clock.Advance(1);
  EXPECT_EQ(releases, 1);

  for (const char* check : {"/versioncheck", "/announcements"}) {
    SCOPED_TRACE(check);
    RecordingSocket socket;
    socket.Get(server->Url(check));
    ASSERT_TRUE(WaitUntil([&] {
      clock.Advance(0);
      return Ended(socket) && !service.HasManager();
    }));
    const int before = releases;
    clock.Advance(999);
    EXPECT_EQ(releases, before);
    clock.Advance(1);
    EXPECT_EQ(releases, before + 1);
  }
  EXPECT_EQ(releases, 3);
  EXPECT_EQ(trims, 2);
  clock.Advance(3'600'000);
  EXPECT_EQ(releases, 3);
}

}  // namespace
