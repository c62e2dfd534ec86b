/*
 * Checks the text of the system profile that goes with a bug report, the removal of private values
 * from it, and the worker thread that builds it. The fixture puts simulated services in place of
 * the system's, so most values are fixed and the profile can be compared line by line.
 * GetSystemProfile reads whatever services are installed at the moment of the call, so tests
 * change them or their fields first and then ask for a new profile. RemovePrivateValues is also
 * tested alone, on short texts. The last test drives ThreadSystemReport through its pause, its end
 * and a stop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>

#include "app/StartupHooks.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/crashreports/CrashReportSource.h"
#include "platform/crashreports/ProfileFacts.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/BugReporter.h"
#include "services/crash/ThreadSystemReport.h"

using namespace BugReporter;

namespace {

class SystemProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto system = std::make_unique<SimulatedSystemInfo>();
    // The names, the machine ID and the home folder differ from one another, so a value that slips
    // through unremoved can be told from the rest.
    system->machine.computerName = "Studio Desk";
    system->machine.hostName = "studio";
    system->machine.machineId = "0123456789abcdef0123456789abcdef";
    system->machine.model = "Box 9";
    system->machine.processor = "Fast CPU";
    system->machine.processorCount = 8;
    // Sizes are shown in decimal units: 17,200,000,000 bytes become "17.2 GB", and the
    // 2,000,000,000 free bytes below become "2 GB".
    system->machine.physicalMemoryBytes = 17200000000;
    system->userShortName = "jdoe";
    system->userFullName = "Jane Doe";
    system->homeFolder = "/home/jdoe";
    system->bootVolume.freeBytes = 2000000000;
    Platform::SetSystemInfo(std::move(system));
    auto facts = std::make_unique<SimulatedProfileFacts>();
    // The page size comes first, then free, inactive, active and wired pages, then the available
    // bytes. So 1000 pages of 4096 bytes show as 4.1 MB free; free and inactive together give 12.3
    // MB of total free memory, active and wired together 28.7 MB of total used memory.
    facts->host = {4096, 1000, 2000, 3000, 4000, 999};
    // Shown as 1 KB resident, 2 MB virtual, "1 byte" in the singular, and 12 page ins.
    facts->process = {1000, 2000000, 1, 12};
    // The second interface has no values: its three lines must still appear, with nothing after
    // the label rather than "(removed)".
    facts->interfaces = {{"192.168.1.20", "AA:BB:CC:DD:EE:FF", "255.255.255.0"}, {"", "", ""}};
    facts->userLibrary = "/home/jdoe/.local/share";
    // Taken before ownership moves to the platform. The pointer lets a test change the facts
    // later, and it is good only until another SetProfileFacts replaces the object.
    Facts = facts.get();
    Platform::SetProfileFacts(std::move(facts));
    auto bundle = std::make_unique<SimulatedApplicationBundle>();
    Bundle = bundle.get();
    Platform::SetApplicationBundle(std::move(bundle));
  }
  void TearDown() override {
    // The services are shared by the whole process, so fresh ones go in for the tests that follow.
    // The sandbox is among them because one test here replaces it.
    Platform::SetSystemInfo(std::make_unique<SimulatedSystemInfo>());
    Platform::SetProfileFacts(std::make_unique<SimulatedProfileFacts>());
    Platform::SetSandbox(std::make_unique<SimulatedSandbox>());
    Platform::SetApplicationBundle(std::make_unique<SimulatedApplicationBundle>());
  }
  SimulatedProfileFacts* Facts = nullptr;
  SimulatedApplicationBundle* Bundle = nullptr;
};

// Each section's lines, labels in order; values where the simulated service
// fixes them.
TEST_F(SystemProfileTest, SectionsAndLabelsComeInTheirOrder) {
  const QStringList lines = GetSystemProfile(false, false).split('\n');
  // A trailing * marks a value that depends on the build, the machine or the moment; only the text
  // before it is compared. The executable section is empty because the simulated bundle names no
  // executable. In the data folder just the home part is removed, so the rest of the path stays
  // readable.
  const QStringList expected = {"==> Basic Information <==",
                                "Current date: *",
                                "Version: 6.0.2.0",
                                "Retail Build: Yes",
                                "Orbisto Build: No",
                                "Sandboxed: No",
                                "Qt build: " QT_VERSION_STR,
                                "Available HDD: 2 GB",
                                "Available RAM: 999 bytes",
                                "Runtime.MemoryUsed: *",
                                "Runtime.ObjectCount: *",
                                "Compiler Version: *",
                                "User Data Folder: (removed)/.local/share",
                                "",
                                "==> Version Information <==",
                                "Description: Lumetra 6",
                                "Version: 6.0.2",
                                "Copyright: *",
                                "Build Date: *",
                                "",
                                "==> Host Information <==",
                                "Computer name: (removed)",
                                "Short Username: (removed)",
                                "User Name: (removed)",
                                "Command Line: *",
                                "Distribution: Linux",
                                "OS Version: *",
                                "Computer model: Box 9",
                                "",
                                "==> Executable Information <==",
                                "",
                                "==> Hardware Information <==",
                                "CPU Brand: Fast CPU",
                                "MAC Address: (removed)",
                                "Machine ID: (removed)",
                                "Processor Count: 8",
                                "",
                                "==> Memory Information <==",
                                "RAM: 17.2 GB",
                                "Application Resident Size: 1 KB",
                                "Application Virtual Size: 2 MB",
                                "Application Integral Max Resident Size: 1 byte",
                                "Application Page Ins: 12",
                                "Computer Free Memory: 4.1 MB",
                                "Computer Inactive Memory: 8.2 MB",
                                "Computer Active Memory: 12.3 MB",
                                "Computer Wired Memory: 16.4 MB",
                                "Computer Total Free Memory: 12.3 MB",
                                "Computer Total Used Memory: 28.7 MB",
                                "",
                                "==> Network Information <==",
                                "Network Interface count: 2",
                                "0> IPAddress: (removed)",
                                "0> MACAddress: (removed)",
                                "0> SubnetMask: 255.255.255.0",
                                "1> IPAddress: ",
                                "1> MACAddress: ",
                                "1> SubnetMask: "};
  // Stops here on a different count, since the loop uses one index for both lists and would run
  // past the end of the shorter one.
  ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (expected[i].endsWith('*'))
      EXPECT_TRUE(lines[i].startsWith(expected[i].chopped(1))) << lines[i].toStdString();
    else
      EXPECT_EQ(lines[i], expected[i]);
  }
}

TEST_F(SystemProfileTest, AnExecutableGetsItsFiveLines) {
  // The running test program is a file sure to exist, with a real size and dates.
  Bundle->executablePath = QCoreApplication::applicationFilePath();
  // The first section call keeps what follows the heading, the second cuts at the blank line
  // before the next heading, which leaves this section's own lines.
  const QStringList lines = GetSystemProfile(false, false)
                                .section("==> Executable Information <==\n", 1)
                                .section("\n\n", 0, 0)
                                .split('\n');
  ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "Executable Name: " + QFileInfo(Bundle->executablePath).fileName());
  EXPECT_EQ(lines[1], "Executable Path: " + QFileInfo(Bundle->executablePath).absoluteFilePath());
  EXPECT_TRUE(QRegularExpression("^Executable Size: [0-9,.]+ bytes$").match(lines[2]).hasMatch());
  EXPECT_TRUE(lines[3].startsWith("Executable Modification Date: 20"));
  EXPECT_TRUE(lines[4].startsWith("Executable Creation Date: 20"));
}

TEST_F(SystemProfileTest, TheDetailedSectionHoldsTheOwnLogTailAndTheHardwareReport) {
  // Taken now to be compared at the end, where a sandboxed program gets no detailed section.
  const QString plain = GetSystemProfile(false, false);
  // With neither log lines nor a hardware report, the heading stands alone as the last line.
  EXPECT_TRUE(GetSystemProfile(true, true).endsWith("\n\n==> Detailed Information <=="));
  Facts->logLines = QString(300, 'l');
  Facts->hardware = "CPU(s): 8";
  // The dots stand before the log text even when, as with these 300 characters, nothing was cut.
  EXPECT_TRUE(GetSystemProfile(true, true)
                  .endsWith("\n==> Detailed Information <==\n===> System log <===\n..." +
                            QString(300, 'l') + "\n===> Hardware report (lscpu) <===\nCPU(s): 8"));
  // Of 25,000 characters the last 10,000 remain: all the z, and not one a between the dots and
  // them.
  Facts->logLines = QString(15000, 'a') + QString(10000, 'z');
  EXPECT_TRUE(GetSystemProfile(true, true).contains("\n..." + QString(10000, 'z') + "\n"));
  // A log line naming the user, the machine or an address.
  Facts->logLines = "studio jdoe: sent to 10.0.0.7 from fe80::1 via 11:22:33:44:55:66";
  // The host name and the short user name come from SetUp; the IPv4, IPv6 and MAC addresses are
  // found by their form alone.
  EXPECT_TRUE(
      GetSystemProfile(true, true)
          .contains("...(removed) (removed): sent to (removed) from (removed) via (removed)\n"));

  auto sandbox = std::make_unique<SimulatedSandbox>();
  sandbox->entitlement = true;
  Platform::SetSandbox(std::move(sandbox));
  // Both arguments ask for the detailed section, yet the line count equals that of the plain
  // profile, so the sandbox overrules them.
  EXPECT_EQ(GetSystemProfile(true, true).count('\n'), plain.count('\n'));
}

// The labels are the program's own words: a user or a machine named like one
// leaves every label as it was, and its values are still removed.
TEST_F(SystemProfileTest, NamesEqualToLabelWordsLeaveTheLabelsAlone) {
  // The log must not be empty, or the expected labels would lack the log heading that the later
  // profiles have.
  Facts->logLines = "started";
  // Reduces a profile to what must not change: the part before the first ": ", or the whole line
  // where there is no such separator, as in headings.
  const auto labels = [](const QString& profile) {
    QStringList result;
    // The log tail is free text, not a label.
    for (const QString& line : profile.split('\n'))
      result << (line.startsWith("...") ? "..."
                 : line.contains(": ")  ? line.section(": ", 0, 0)
                                        : line);
    return result;
  };
  const QStringList expected = labels(GetSystemProfile(true, true));
  QStringList names;
  for (const QString& label : expected) {
    if (label.isEmpty() || label == "...") continue;
    // Strips the arrows from headings. "==> Memory Information <==" then yields three names:
    // "Memory Information", "Memory" and "Information". Dots do not split, so "Runtime.MemoryUsed"
    // stays in one piece.
    const QString bare = QString(label).remove(QRegularExpression("^=+> | <=+$"));
    names << bare << bare.split(QRegularExpression("[^A-Za-z0-9_.]+"), Qt::SkipEmptyParts);
  }
  names.removeDuplicates();
  // Guards the loop below: had the names been collected wrongly, it would pass without testing
  // anything.
  ASSERT_TRUE(names.contains("User") && names.contains("Memory Information") &&
              names.contains("Folder"));
  for (const QString& name : names) {
    // The previous object was handed over to the platform, so each name needs a new one. The name
    // fills all four identity fields and the home folder at once.
    auto system = std::make_unique<SimulatedSystemInfo>();
    system->machine.computerName = name;
    system->machine.hostName = name;
    system->userShortName = name;
    system->userFullName = name;
    system->homeFolder = "/home/" + name;
    Platform::SetSystemInfo(std::move(system));
    Facts->userLibrary = "/home/" + name + "/.local/share";
    Facts->logLines = "started by " + name;
    const QString profile = GetSystemProfile(true, true);
    // The labels are compared with those of a user whose names match no label, so a label changed
    // by the removal shows up here.
    EXPECT_EQ(labels(profile), expected) << name.toStdString();
    EXPECT_TRUE(profile.contains("\nUser Name: (removed)\n")) << name.toStdString();
    EXPECT_TRUE(profile.contains("\nUser Data Folder: (removed)/.local/share\n"))
        << name.toStdString();
    // The same word that stays in a label has to go when it stands in the log text.
    EXPECT_TRUE(profile.contains("\n...started by (removed)")) << name.toStdString();
    EXPECT_FALSE(profile.contains("started by " + name)) << name.toStdString();
  }
}

// On the real system information: nothing that names this machine or its
// user leaves in the profile.
TEST_F(SystemProfileTest, TheRealMachinesNamesNeverAppear) {
  Platform::SetSystemInfo(std::make_unique<LinuxSystemInfo>());
  // This replaces the fixture's object, so Facts must not be used from here on.
  Platform::SetProfileFacts(std::make_unique<LinuxProfileFacts>());
  // With the system's own tools for the log and the hardware report.
  const PlatformToolRunner saved = platformToolRunner();
  // The runner is shared by the process too; it is put back right after the one profile that needs
  // it.
  platformToolRunner() = &Startup::RunPlatformTool;
  const QString profile = GetSystemProfile(true, true);
  platformToolRunner() = saved;
  // Read directly and not through the profile, to learn which values must be absent.
  LinuxSystemInfo real;
  QStringList names{real.Machine().hostName, real.UserShortName(), real.UserFullName(),
                    real.Machine().machineId, real.HomeFolder()};
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    // The all-zero address, which Linux reports for the loopback interface, belongs to no
    // particular machine.
    if (interface.hardwareAddress() != "00:00:00:00:00:00") names << interface.hardwareAddress();
    for (const QNetworkAddressEntry& entry : interface.addressEntries())
      names << entry.ip().toString();
  }
  for (const QString& name : names) {
    // An empty name would make a pattern that matches between any two characters that are not part
    // of a word.
    if (name.trimmed().isEmpty()) continue;
    // Matches the name as a whole word, so a user "bob" is not found in "bobby". Lookarounds serve
    // here instead of \b because a value may begin or end with a character that is no word
    // character, such as "/home/bob" or "::1".
    const QRegularExpression word("(?<![A-Za-z0-9_])" + QRegularExpression::escape(name) +
                                  "(?![A-Za-z0-9_])");
    EXPECT_FALSE(word.match(profile).hasMatch()) << name.toStdString();
  }
  // Shows that the values are absent because they were removed, not because the profile came out
  // empty.
  EXPECT_TRUE(profile.contains("Short Username: (removed)"));
}

TEST(RemovePrivateValuesTest, AddressesAndNamedValuesAreRemovedButNotVersionsOrTimes) {
  // A time has three groups and a version three numbers, too few for an address, while "::1" is a
  // complete one. The home folder is removed as a unit and leaves "/x".
  EXPECT_EQ(RemovePrivateValues("user bob at 14:26:35 ran 6.0.2 in /home/bob/x on ::1",
                                {"bob", "/home/bob"}),
            "user (removed) at 14:26:35 ran 6.0.2 in (removed)/x on (removed)");
  // Named values match with case and as whole words.
  EXPECT_EQ(RemovePrivateValues("bobby and Bob stay", {"bob"}), "bobby and Bob stay");
  EXPECT_EQ(RemovePrivateValues("Foo::Bar::Baz", {}), "Foo::Bar::Baz");
}

// Addresses at the end of a sentence or before a label's colon, and e-mail
// addresses, are removed too; what only looks like part of one stays.
TEST(RemovePrivateValuesTest, AddressesAreRemovedWhateverFollowsThem) {
  // The near misses stay: five numbers are no IPv4 address, seven pairs no MAC address, and
  // "std::dead::beef" is a qualified name although its last two words are hexadecimal digits. The
  // punctuation around a removed address is kept.
  const struct {
    const char* text;
    const char* safe;
  } rows[] = {
      {"Connected to 10.1.2.3.", "Connected to (removed)."},
      {"Connected to 10.1.2.3, then 10.1.2.4", "Connected to (removed), then (removed)"},
      {"version 1.2.3.4.5 stays", "version 1.2.3.4.5 stays"},
      {"aa:bb:cc:dd:ee:ff: link up", "(removed): link up"},
      {"AA-BB-CC-DD-EE-FF.", "(removed)."},
      {"aa:bb:cc:dd:ee:ff:00 is no MAC", "aa:bb:cc:dd:ee:ff:00 is no MAC"},
      {"fe80::1: up", "(removed): up"},
      {"login alice:fe80::1234:5678", "login alice:(removed)"},
      {"at:14:26:35 in std::dead::beef", "at:14:26:35 in std::dead::beef"},
      {"mail jane.doe+lists@example.org.", "mail (removed)."},
      {"<jdoe@host>", "<(removed)>"},
      {"at 14:26:35 on 6.0.2", "at 14:26:35 on 6.0.2"},
  };
  // The list of names is empty, so whatever goes here is recognized by its form.
  for (const auto& row : rows) EXPECT_EQ(RemovePrivateValues(row.text, {}), row.safe) << row.text;
  // A user name inside an address takes the whole address with it.
  EXPECT_EQ(RemovePrivateValues("to jdoe@example.org", {"jdoe"}), "to (removed)");
  // Here the name and the address are separate matches, and the colon between them survives.
  EXPECT_EQ(RemovePrivateValues("login alice:fe80::1234:5678", {"alice"}),
            "login (removed):(removed)");
}

// The worker pauses once for the form to redraw, then builds the profile
// only when asked; stopping it while it waits ends it without a result.
TEST_F(SystemProfileTest, TheWorkerPausesFirstAndBuildsTheProfileWhenAsked) {
  for (bool obtain : {false, true}) {
    SCOPED_TRACE(obtain);
    ThreadSystemReport thread;
    thread.ObtainProfile = obtain;
    thread.Start();
    // The deadline is an upper limit and not a delay: the wait ends as soon as the worker pauses.
    ASSERT_TRUE(thread.WaitForPauseOrEnd(QDeadlineTimer(10000)));
    EXPECT_EQ(thread.ThreadState(), ThreadTQR::ThreadStates::Paused);
    EXPECT_EQ(thread.PauseReason, -1);
    qint64 seen = 0;
    // The owner's tick hands the pause reason to the callback and lets the worker go on; without
    // it the next wait would not see the end.
    EXPECT_EQ(thread.OwnerTick([&](qint64 reason) { seen = reason; }),
              ThreadTQR::OwnerTickResult::Handled);
    EXPECT_EQ(seen, -1);
    ASSERT_TRUE(thread.WaitForPauseOrEnd(QDeadlineTimer(20000)));
    EXPECT_EQ(thread.ThreadState(), ThreadTQR::ThreadStates::NotRunning);
    EXPECT_TRUE(thread.Finished);
    // The result starts with the first heading exactly when a profile was asked for.
    EXPECT_EQ(thread.SystemProfileResult.startsWith("==> Basic Information <=="), obtain);
  }
  // This worker gets no owner's tick, so it is still in its pause when it is stopped, before the
  // profile is built.
  ThreadSystemReport stopped;
  stopped.ObtainProfile = true;
  stopped.Start();
  ASSERT_TRUE(stopped.WaitForPauseOrEnd(QDeadlineTimer(10000)));
  stopped.Stop();
  // The result fields are read after the thread has ended, when it can no longer write to them.
  ASSERT_TRUE(stopped.StopAndWait(QDeadlineTimer(10000)));
  EXPECT_EQ(stopped.SystemProfileResult, "");
  // Finished tells a stopped worker from one that ran to its end without being asked for a
  // profile.
  EXPECT_FALSE(stopped.Finished);
}

}  // namespace
