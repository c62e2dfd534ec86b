// Qt's network code as the program gets it: from its module beside the
// executable, loaded at the first request, and refused requests with a
// reason when it cannot be loaded.
#include <QFile>

#include "io/NetworkTestSupport.h"
#include "platform/ProgramModule.h"
#include "platform/speech/SpeechService.h"

namespace {

using NetworkModuleTest = RealNetworkTest;

QStringList UnavailableLines() {
  return GlobalMethods::DebugLog().filter("Web connections are not available");
}

// The modules as built, in the build folder beside the program.
const QString kModules = QStringLiteral(LUMETRA_MODULE_DIR);

TEST(ProgramModuleTest, AModuleLoadsFromAnAbsoluteFolderWithItsEntryOnly) {
  const struct Row {
    QString folder;
    const char* file;
    const char* entry;
    // Part of the reason; empty when the entry is found.
    const char* why;
  } rows[] = {
      {kModules, kNetworkModuleFile, kNetworkModuleEntry, ""},
      {kModules, kSpeechModuleFile, kSpeechModuleEntry, ""},
      {kModules, kSpeechModuleFile, kNetworkModuleEntry, "has no lumetra_network_transport"},
      {kModules, "lumetra_none.so", kNetworkModuleEntry, "lumetra_none.so"},
      // Never the working folder or a search path.
      {QString(), kNetworkModuleFile, kNetworkModuleEntry, "folder is not known"},
      {".", kNetworkModuleFile, kNetworkModuleEntry, "folder is not known"},
      {"build", kNetworkModuleFile, kNetworkModuleEntry, "folder is not known"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder + '/' + row.file + ' ' + row.entry);
    QString why;
    void* entry = ProgramModule::Entry(row.folder, row.file, row.entry, &why);
    if (*row.why == '\0') {
      EXPECT_NE(entry, nullptr) << why;
    } else {
      EXPECT_EQ(entry, nullptr);
      EXPECT_TRUE(why.contains(row.why)) << why;
    }
  }
}

TEST(ProgramModuleTest, TheExecutablesFolderIsWhereTheRunningFileIs) {
  EXPECT_EQ(ProgramModule::ExecutableFolder(),
            QFileInfo(QFile::symLinkTarget("/proc/self/exe")).path());
}

// The module's code carries a request to a server on the event loop, with
// the system's trust (which knows nothing of the test CA).
TEST_F(NetworkModuleTest, TheLoadedModuleCarriesARequest) {
  QString why;
  std::unique_ptr<NetworkTransport> transport = ProgramModule::Make<NetworkTransport>(
      kModules, kNetworkModuleFile, kNetworkModuleEntry, &why);
  ASSERT_NE(transport, nullptr) << why.toStdString();
  Platform::SetConnectionService(std::make_unique<QtConnectionService>(std::move(transport)));
  RecordingSocket socket;
  socket.Get(server->Url("/feed"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  ASSERT_EQ(socket.events.size(), 1) << socket.events.join('\n');
  // Only a TLS handshake with the server fails so.
  EXPECT_TRUE(socket.events[0].startsWith("Error 6 ")) << socket.events[0];
  EXPECT_TRUE(server->requests.isEmpty());
}

// The code is loaded at the first request, not before; an address that is
// refused anyway loads nothing. Without it every request is refused with
// the error the owners handle, and the log says why once.
TEST_F(NetworkModuleTest, WithoutItsModuleARequestIsRefusedAndTheLogSaysWhyOnce) {
  int loads = 0;
  auto service = std::make_unique<QtConnectionService>([&loads](QString* why) {
    ++loads;
    *why = QStringLiteral("lumetra_network.so: cannot open shared object file");
    return nullptr;
  });
  int released = 0;
  service->SetReleasedHandler([&released] { ++released; });
  Platform::SetConnectionService(std::move(service));
  RecordingSocket socket;
  socket.Get("ftp://127.0.0.1/feed");
  EXPECT_EQ(loads, 0);
  for (int i = 0; i < 2; ++i) {
    socket.Get(server->Url("/feed"));
    EXPECT_EQ(loads, 1);
  }
  ASSERT_EQ(socket.events.size(), 3) << socket.events.join('\n');
  for (qsizetype i = 1; i < socket.events.size(); ++i)
    EXPECT_EQ(socket.events[i],
              "Error 0 Web connections are not available: the program's network module could "
              "not be loaded. busy=0");
  EXPECT_EQ(UnavailableLines(),
            QStringList{"Web connections are not available: lumetra_network.so: cannot open "
                        "shared object file"});
  EXPECT_TRUE(server->requests.isEmpty());
  EXPECT_EQ(released, 0);
}

// A handler set before the first request reaches the loaded code.
TEST_F(NetworkModuleTest, TheReleasedHandlerReachesTheCodeLoadedLater) {
  auto service = std::make_unique<QtConnectionService>(
      [](QString*) { return std::make_unique<QtNetworkTransport>(TrustingTestCa()); });
  QtConnectionService& connections = *service;
  int released = 0;
  connections.SetReleasedHandler([&released] { ++released; });
  Platform::SetConnectionService(std::move(service));
  RecordingSocket socket;
  socket.Get(server->Url("/feed"));
  EXPECT_EQ(released, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket) && released > 0; }, kNetworkWaitMs));
  EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url("/feed") + " <ok/>");
  EXPECT_EQ(released, 1);
}

}  // namespace
