// Qt's network code as the program gets it: from its module in the
// program's library folder, loaded at the first request when it is the file
// built with the program, and refused requests with a reason when it is not
// or cannot be loaded.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "BuiltModules.h"
#include "io/NetworkTestSupport.h"
#include "platform/OwnFiles.h"
#include "platform/ProgramModule.h"
#include "platform/speech/SpeechService.h"

namespace {

using NetworkModuleTest = RealNetworkTest;

QStringList UnavailableLines() {
  return GlobalMethods::DebugLog().filter("Web connections are not available");
}

// The modules as built, in the build's library folder.
const QString kModules = QStringLiteral(LUMETRA_MODULE_DIR);

QByteArray Built(const ProgramModule::Built& module) {
  QFile file(kModules + '/' + module.file);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramModuleTest, TheBuiltModuleLoadsFromAnAbsoluteFolderWithItsEntryOnly) {
  const ProgramModule::Built missing{"lumetra_none.so", 1, "00"};
  const struct Row {
    QString folder;
    const ProgramModule::Built& module;
    const char* entry;
    // Part of the reason; empty when the entry is found.
    const char* why;
  } rows[] = {
      {kModules, BuiltModules::kNetwork, kNetworkModuleEntry, ""},
      {kModules, BuiltModules::kSpeech, kSpeechModuleEntry, ""},
      {kModules, BuiltModules::kSpeech, kNetworkModuleEntry, "has no lumetra_network_transport"},
      {kModules, missing, kNetworkModuleEntry, "lumetra_none.so is missing"},
      // Never the working folder or a search path.
      {QString(), BuiltModules::kNetwork, kNetworkModuleEntry, "folder is not known"},
      {".", BuiltModules::kNetwork, kNetworkModuleEntry, "folder is not known"},
      {"build", BuiltModules::kNetwork, kNetworkModuleEntry, "folder is not known"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder + '/' + row.module.file + ' ' + row.entry);
    QString why;
    void* entry = ProgramModule::Entry(row.folder, row.module, row.entry, &why);
    if (*row.why == '\0') {
      EXPECT_NE(entry, nullptr) << why;
    } else {
      EXPECT_EQ(entry, nullptr);
      EXPECT_TRUE(why.contains(row.why)) << why;
    }
  }
}

// The program's modules are in ../lib/lumetra from its executable, in the
// build tree as when installed.
TEST(ProgramModuleTest, TheModulesAreInTheLibraryFolderBesideTheExecutablesFolder) {
  EXPECT_EQ(ProgramModule::ExecutableFolder(),
            QFileInfo(QFile::symLinkTarget("/proc/self/exe")).path());
  EXPECT_EQ(ProgramModule::Folder(),
            QDir::cleanPath(ProgramModule::ExecutableFolder() + "/../lib/lumetra"));
  EXPECT_EQ(QFileInfo(ProgramModule::Folder()).canonicalFilePath(),
            QFileInfo(kModules).canonicalFilePath());
}

// The module built with the program, with its build ID changed: another
// build's file of the same size.
QByteArray OtherBuild(QByteArray module) {
  // A GNU build ID note: name size 4, ID size 20, type 3, "GNU".
  static const QByteArray kNote("\x04\0\0\0\x14\0\0\0\x03\0\0\0GNU\0", 16);
  const qsizetype at = module.indexOf(kNote);
  if (at < 0) return {};
  module[at + kNote.size()] = char(module[at + kNote.size()] ^ 0xff);
  return module;
}

// Whatever is in a module's place, only the file built with the program is
// loaded: anything else is refused before the loader sees it (a file cut
// short made it crash the program), with one log line that names the file
// and why, and a request refused as the installation's fault.
TEST_F(NetworkModuleTest, AnythingButTheBuiltModuleIsRefusedWithOneLogLine) {
  const QByteArray network = Built(BuiltModules::kNetwork);
  const QByteArray speech = Built(BuiltModules::kSpeech);
  ASSERT_EQ(network.size(), BuiltModules::kNetwork.size);
  QByteArray random(network.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < random.size(); ++i)
    random[i] = char(QRandomGenerator::global()->generate());
  const struct Row {
    const char* name;
    std::optional<QByteArray> content;  // none: no file
    const char* why;
  } rows[] = {
      {"missing", std::nullopt, "is missing"},
      {"empty", QByteArray(), "has 0 bytes"},
      {"random bytes", random.left(30000), "has 30000 bytes"},
      {"random bytes of its size", random, "SHA-256 differs"},
      {"cut after the ELF header", network.left(64), "has 64 bytes"},
      {"cut at 20,000 bytes", network.left(20000), "has 20000 bytes"},
      {"another build", OtherBuild(network), "SHA-256 differs"},
      {"another module", speech, "bytes where its build made"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + '/' + BuiltModules::kNetwork.file;
    if (row.content) {
      ASSERT_FALSE(row.content->isNull() && qstrcmp(row.name, "empty") != 0);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(*row.content), row.content->size());
    }
    GlobalMethods::ClearDebugLog();
    Platform::SetConnectionService(std::make_unique<QtConnectionService>([&folder](QString* why) {
      return ProgramModule::Make<NetworkTransport>(folder.path(), BuiltModules::kNetwork,
                                                   kNetworkModuleEntry, why);
    }));
    RecordingSocket socket;
    for (int i = 0; i < 2; ++i) socket.Get(server->Url("/feed"));
    ASSERT_EQ(socket.events.size(), 2) << socket.events.join('\n');
    EXPECT_EQ(socket.events[1],
              "Error 1101 Web connections are not available: the program's network module could "
              "not be loaded. busy=0");
    ASSERT_EQ(UnavailableLines().size(), 1) << UnavailableLines().join('\n');
    EXPECT_TRUE(UnavailableLines()[0].contains(path)) << UnavailableLines()[0];
    EXPECT_TRUE(UnavailableLines()[0].contains(row.why)) << UnavailableLines()[0];
    EXPECT_TRUE(server->requests.isEmpty());
  }
}

// A module's file changed once it was checked and loaded, as cp or an
// upgrade does to the running program's: what runs is the copy that was
// checked, so its requests are still carried and it goes at the end without
// a crash (the file rewritten in place crashed the program at its quit, and
// cut after the check, inside the loader).
TEST_F(NetworkModuleTest, AModuleFileChangedOnceCheckedChangesNothingThatRuns) {
  const QByteArray network = Built(BuiltModules::kNetwork);
  ASSERT_EQ(network.size(), BuiltModules::kNetwork.size);
  const struct Row {
    const char* name;
    std::function<bool(const QString& path)> change;
  } rows[] = {
      {"rewritten in place while loaded",
       [](const QString& path) {
         QFile file(path);
         const QByteArray other = Built(BuiltModules::kSpeech);
         return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(other) == other.size();
       }},
      {"cut after the check",
       [](const QString& path) { return ::truncate(QFile::encodeName(path), 20000) == 0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + '/' + BuiltModules::kNetwork.file;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(network), network.size());
    file.close();
    Platform::SetConnectionService(std::make_unique<QtConnectionService>([&folder](QString* why) {
      return ProgramModule::Make<NetworkTransport>(folder.path(), BuiltModules::kNetwork,
                                                   kNetworkModuleEntry, why);
    }));
    for (const bool changed : {false, true}) {
      if (changed) {
        ASSERT_TRUE(row.change(path));
      }
      RecordingSocket socket;
      socket.Get(server->Url("/feed"));
      ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
      // The module's own trust knows nothing of the test CA.
      EXPECT_TRUE(socket.events.last().startsWith("Error 6 ")) << socket.events.join('\n');
    }
    // The module's code ends its connections.
    Platform::SetConnectionService(std::make_unique<SimulatedConnectionService>());
    EXPECT_TRUE(UnavailableLines().isEmpty()) << UnavailableLines().join('\n');
  }
}

// Something in the module's place that is not a file is refused at once: a
// pipe would otherwise hold the program until something wrote to it.
TEST(ProgramModuleTest, APipeOrFolderInAModulesPlaceIsRefusedWithoutWaiting) {
  QTemporaryDir folder;
  const QString path = folder.path() + '/' + BuiltModules::kNetwork.file;
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    QFile::remove(path);
    QDir().rmdir(path);
    ASSERT_EQ(pipe ? ::mkfifo(QFile::encodeName(path).constData(), 0600)
                   : ::mkdir(QFile::encodeName(path).constData(), 0700),
              0);
    QString why;
    EXPECT_EQ(
        ProgramModule::Entry(folder.path(), BuiltModules::kNetwork, kNetworkModuleEntry, &why),
        nullptr);
    EXPECT_TRUE(why.endsWith("is not a file")) << why;
  }
}

// Loads with the system's memory files and copy folders replaced, as the
// tests set them, and puts them back.
class ProgramModuleCopyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ProgramModule::MemoryFileMaker() = mMake;
    ProgramModule::CopyFolders() = mFolders;
    ProgramModule::CopyFolderMade() = mMade;
  }

 private:
  const std::function<int(const char*, unsigned int)> mMake = ProgramModule::MemoryFileMaker();
  const std::function<QStringList()> mFolders = ProgramModule::CopyFolders();
  const std::function<void(const QByteArray&)> mMade = ProgramModule::CopyFolderMade();
};

// The module's mapping in this process from a copy in folder, or empty.
QString MappedCopyIn(const QString& folder) {
  QFile maps("/proc/self/maps");
  if (!maps.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : maps.readAll().split('\n'))
    if (line.contains(QFile::encodeName(folder + "/lumetra-module-"))) return line;
  return {};
}

// Where the system lets no memory file hold code (vm.memfd_noexec=2 refuses
// an executable one with EACCES), the module is still loaded, from a copy in
// a private folder that is gone once it loaded, with one log line; the first
// folder that can hold it is taken. A damaged file is still refused there,
// and where no folder can hold a copy the module is refused as the system's
// doing, not as a damaged installation. A folder swept by another copy's
// start before it was held is made again.
TEST_F(ProgramModuleCopyTest, WithoutExecutableMemoryFilesTheModuleLoadsFromAPrivateCopy) {
  const QByteArray network = Built(BuiltModules::kNetwork);
  ASSERT_EQ(network.size(), BuiltModules::kNetwork.size);
  QByteArray otherBuild = OtherBuild(network);
  ASSERT_FALSE(otherBuild.isEmpty());
  QTemporaryDir modules;
  QTemporaryDir copies;
  ASSERT_TRUE(modules.isValid() && copies.isValid());
  const QString notAFolder = modules.filePath("not-a-folder");
  QFile(notAFolder).open(QIODevice::WriteOnly);
  const QString missing = copies.filePath("missing");
  const QString damaged = ProgramModule::RefusedInWords(BuiltModules::kNetwork, "network module");
  const struct Row {
    const char* name;
    int refusal;  // what a memory file that may run code is refused with
    QByteArray content;
    QStringList folders;
    // Part of the reason; empty when it loads.
    const char* why;
    // The folders made for the copy that another start sweeps at once.
    int swept = 0;
  } rows[] = {
      {"refused", EACCES, network, {copies.path()}, ""},
      {"swept before it was held", EACCES, network, {copies.path()}, "", 1},
      {"not permitted", EPERM, network, {missing, notAFolder, "run", copies.path()}, ""},
      {"another build", EACCES, otherBuild, {copies.path()}, "SHA-256 differs"},
      {"cut", EACCES, network.left(20000), {copies.path()}, "has 20000 bytes"},
      {"no folder",
       EACCES,
       network,
       {missing, notAFolder},
       "cannot be loaded: this system lets no memory file hold code (Permission denied), nor any "
       "folder for a private copy ("},
      {"no memory file at all", EMFILE, network, {copies.path()}, "cannot be copied for loading"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = modules.filePath(BuiltModules::kNetwork.file);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(row.content), row.content.size());
    file.close();
    ProgramModule::MemoryFileMaker() = [&row](const char*, unsigned int) {
      errno = row.refusal;
      return -1;
    };
    ProgramModule::CopyFolders() = [&row] { return row.folders; };
    int sweeps = row.swept;
    ProgramModule::CopyFolderMade() = [&](const QByteArray&) {
      if (sweeps-- > 0)
        OwnFiles::RemoveUnheld(copies.path(), &ProgramModule::IsCopyFolderName,
                               QDateTime::currentDateTime().addDays(1));
    };
    GlobalMethods::ClearDebugLog();
    QString why;
    void* entry =
        ProgramModule::Entry(modules.path(), BuiltModules::kNetwork, kNetworkModuleEntry, &why);
    EXPECT_TRUE(QDir(copies.path()).isEmpty()) << QDir(copies.path()).entryList().join(' ');
    const QString text = ProgramModule::RefusedInWords(BuiltModules::kNetwork, "network module");
    if (*row.why == '\0') {
      EXPECT_NE(entry, nullptr) << why;
      EXPECT_TRUE(MappedCopyIn(copies.path()).endsWith("lumetra_network.so (deleted)"))
          << MappedCopyIn(copies.path());
      EXPECT_EQ(GlobalMethods::DebugLog(),
                QStringList{"lumetra_network.so is loaded from a private copy in " + copies.path() +
                            ": this system lets no memory file hold code (" +
                            QString::fromLocal8Bit(std::strerror(row.refusal)) + ")"});
      EXPECT_EQ(text, damaged);
      continue;
    }
    EXPECT_EQ(entry, nullptr);
    EXPECT_TRUE(why.startsWith(path)) << why;
    EXPECT_TRUE(why.contains(row.why)) << why;
    EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty()) << GlobalMethods::DebugLog().join('\n');
    if (row.folders.contains(copies.path())) {
      EXPECT_EQ(text, damaged);
    } else {
      for (const QString& folder : row.folders) EXPECT_TRUE(why.contains(folder + ": ")) << why;
      EXPECT_EQ(text,
                "This system does not let programs run code from memory files or from the folders "
                "where Lumetra could keep a private copy (the session's runtime folder, ~/.cache "
                "and the temporary folder), so Lumetra's network module could not be used. The "
                "system's administrator can allow one of them.");
    }
  }
}

// The module's code carries a request to a server on the event loop, with
// the system's trust (which knows nothing of the test CA).
TEST_F(NetworkModuleTest, TheLoadedModuleCarriesARequest) {
  QString why;
  std::unique_ptr<NetworkTransport> transport = ProgramModule::Make<NetworkTransport>(
      kModules, BuiltModules::kNetwork, kNetworkModuleEntry, &why);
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
              "Error 1101 Web connections are not available: the program's network module could "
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
