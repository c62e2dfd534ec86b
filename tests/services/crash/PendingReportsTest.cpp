/*
 * Fills a crash folder with files of chosen names, sizes and markers, then checks which of them
 * LoadPendingReports gathers and what MarkReportsSubmitted leaves behind. Tests write through
 * Report and read the result back as one text, PendingCrashText, and a matching list,
 * PendingCrashFiles. Both stay as the last load left them, so a test loads again before it expects
 * a new marker to count. Lists of several names are sorted before they are compared, because
 * gathering follows the folder's listing order.
 */
#include "services/crash/CrashTestSupport.h"

using namespace BugReporter;

namespace {

class PendingReportsTest : public CrashTest {
 protected:
  void SetUp() override {
    CrashTest::SetUp();
    Initialize();
    // The file opened ahead for this session is empty, so never a report;
    // the tests want a folder of their own reports only.
    MarkCleanShutdown();
  }
  void Report(const QString& name, const QByteArray& bytes) { Write(Crash(name), bytes); }
  QStringList PendingNames() const {
    QStringList names;
    for (const FolderItem& item : PendingCrashFiles()) names << item.Name();
    return names;
  }
};

TEST_F(PendingReportsTest, OneReportBecomesOneBlock) {
  LoadPendingReports();
  EXPECT_EQ(PendingCrashText(), "");
  EXPECT_TRUE(PendingCrashFiles().isEmpty());
  const QString name = "RuntimeCrash_" + QString(32, 'a') + ".txt";
  Report(name, "abc");
  LoadPendingReports();
  EXPECT_EQ(PendingCrashText(), "\n------> " + name + " <------\nabc\n");
  EXPECT_EQ(PendingNames(), QStringList{name});
}

TEST_F(PendingReportsTest, OnlyUnsubmittedReportFilesAreGathered) {
  // Report names match in any case, so RUNTIMECRASH_B.TXT counts, while an empty report, the
  // session file, a receipt and a folder with a report's name do not.
  Report("RuntimeCrash_a.txt", "a");
  Report("RUNTIMECRASH_B.TXT", "b");
  Report("CrashReport_c.txt", "c");
  Report("CrashReport_empty.txt", "");
  Report("RunningSession.txt", "x");
  Report("NativeImport_x.receipt", "x");
  // A marker whose whole content is the report's name takes RuntimeCrash_a.txt out of the result.
  Report("RuntimeCrash_a.txt.submitted", "RuntimeCrash_a.txt");
  QDir().mkpath(Crash("CrashReport_folder.txt"));
  // The link made next has a report's name but leads out of the crash folder; neither that name
  // nor this text may turn up.
  Write(Path("work/elsewhere.txt"), "secret");
  ::symlink(QFile::encodeName(Path("work/elsewhere.txt")).constData(),
            QFile::encodeName(Crash("CrashReport_link.txt")).constData());
  // Markers that do not hold exactly the report's name.
  Report("CrashReport_d.txt", "d");
  // One extra newline is enough to void the marker, so report d is still offered.
  Report("CrashReport_d.txt.submitted", "CrashReport_d.txt\n");
  Report("CrashReport_e.txt", "e");
  // Unlike report names, the content of a marker is compared with case.
  Report("CrashReport_e.txt.submitted", "crashreport_e.txt");
  Report("CrashReport_f.txt", "f");
  // The right name followed by 1,100 spaces: a check of just the marker's beginning would accept
  // it.
  Report("CrashReport_f.txt.submitted", "CrashReport_f.txt" + QByteArray(1100, ' '));
  LoadPendingReports();
  QStringList names = PendingNames();
  names.sort();
  EXPECT_EQ(names, (QStringList{"CrashReport_c.txt", "CrashReport_d.txt", "CrashReport_e.txt",
                                "CrashReport_f.txt", "RUNTIMECRASH_B.TXT"}));
  EXPECT_FALSE(PendingCrashText().contains("secret"));
}

// The 2,000,000-byte budget, 100 bytes held back, and the first report's
// 16 MiB exception. The folder's listing order is the system's, so each row
// gives the same result in any order.
TEST_F(PendingReportsTest, TheBudgetDecidesWhatIsGathered) {
  // For this name the header is 35 bytes, so the last row's report has 2,000,000 - 35 - 100 =
  // 1,999,865 bytes.
  const qsizetype header = QByteArray("\n------> CrashReport_1.txt <------\n").size();
  struct Row {
    const char* what;
    QList<qsizetype> sizes;  // CrashReport_1.txt, _2, …
    QStringList gathered;    // sorted
  } rows[] = {
      {"a first report of 3,000,000 bytes", {3000000}, {"CrashReport_1.txt"}},
      {"one over 16 MiB is skipped, the next taken as first",
       {16777217, 3000000},
       {"CrashReport_2.txt"}},
      {"exactly 16 MiB", {16777216}, {"CrashReport_1.txt"}},
      {"two that fit", {1000, 2000}, {"CrashReport_1.txt", "CrashReport_2.txt"}},
      {"the largest that fits alone", {2000000 - header - 100}, {"CrashReport_1.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one folder, so the previous row's reports have to go first.
    for (const QString& name : CrashEntries()) QFile::remove(Crash(name));
    for (qsizetype i = 0; i < row.sizes.size(); ++i)
      Report(QString("CrashReport_%1.txt").arg(i + 1), QByteArray(row.sizes[i], 'x'));
    LoadPendingReports();
    QStringList names = PendingNames();
    names.sort();
    EXPECT_EQ(names, row.gathered);
  }
}

TEST_F(PendingReportsTest, ALaterSmallReportFitsWhereALargeOneDidNot) {
  // Three reports: whichever comes first, the 1,500,000-byte ones cannot both
  // fit, while the small one always does.
  Report("CrashReport_a.txt", QByteArray(1500000, 'a'));
  Report("CrashReport_b.txt", QByteArray(1500000, 'b'));
  Report("CrashReport_c.txt", "small");
  LoadPendingReports();
  EXPECT_EQ(PendingCrashFiles().size(), 2);
  EXPECT_TRUE(PendingNames().contains("CrashReport_c.txt"));
  // A block is header, bytes and a closing newline; with the 1,999,865 bytes that fit alone this
  // makes 35 + 1,999,865 + 1 = 1,999,901.
  EXPECT_LE(PendingCrashText().toUtf8().size(), 1999901);
}

TEST_F(PendingReportsTest, NothingFollowsAFirstReportBeyondTheBudget) {
  Report("CrashReport_1.txt", QByteArray(3000000, 'x'));
  Report("CrashReport_2.txt", "small");
  LoadPendingReports();
  // Either the large one came first and took it all, or the small one did
  // and the large one no longer fits.
  EXPECT_EQ(PendingCrashFiles().size(), 1);
}

TEST_F(PendingReportsTest, TenThousandStaleReportsStayWithinTheBudget) {
  for (int i = 0; i < 10000; ++i)
    Report(QString("RuntimeCrash_%1.txt").arg(i, 32, 16, QChar('0')), QByteArray(400, 'r'));
  LoadPendingReports();
  EXPECT_LE(PendingCrashText().toUtf8().size(), 1999901);
  // A block here takes 67 bytes of header, 400 of report and a newline, 468 in all, so about 4,270
  // fill the budget, well short of the 10,000 written.
  EXPECT_GT(PendingCrashFiles().size(), 4000);
}

TEST_F(PendingReportsTest, SubmittedReportsGetAMarkerAndAreNotOfferedAgain) {
  Report("CrashReport_a.txt", "a");
  Report("CrashReport_b.txt", "b");
  Write(Path("work/CrashReport_x.txt"), "outside");
  LoadPendingReports();
  const QList<FolderItem> files = PendingCrashFiles();
  const QString text = PendingCrashText();
  // These three calls may not leave a marker: no list, an empty list, and a list of a file outside
  // the crash folder, a report that does not exist and a name that is no report's.
  MarkReportsSubmitted(std::nullopt);
  MarkReportsSubmitted(QList<FolderItem>{});
  MarkReportsSubmitted(QList<FolderItem>{FolderItem(Path("work/CrashReport_x.txt")),
                                         FolderItem(Crash("CrashReport_gone.txt")),
                                         FolderItem(Crash("RunningSession.txt"))});
  EXPECT_EQ(Entries(Crash()), (QStringList{"CrashReport_a.txt", "CrashReport_b.txt"}));
  MarkReportsSubmitted(QList<FolderItem>{FolderItem(Crash("CrashReport_a.txt"))});
  EXPECT_EQ(Read(Crash("CrashReport_a.txt.submitted")), "CrashReport_a.txt");
  EXPECT_TRUE(QFile::exists(Crash("CrashReport_a.txt"))) << "reports are never deleted";
  // Marking leaves the loaded text and list as they were; the marked report drops out at the next
  // load.
  EXPECT_EQ(PendingCrashText(), text);
  EXPECT_EQ(PendingCrashFiles(), files);
  LoadPendingReports();
  EXPECT_EQ(PendingNames(), QStringList{"CrashReport_b.txt"});
}

TEST_F(PendingReportsTest, AnUnreportedDirtyShutdownIsOneWithNothingToShow) {
  // The marker has to be in place before Relaunch, so that the new session finds it. That
  // session's own clean shutdown does not cancel the finding.
  Write(MarkerPath(), QByteArray(32, 'c') + "\n5");
  Relaunch();
  MarkCleanShutdown();
  CrashLogCheck();
  EXPECT_TRUE(HasUnreportedDirtyShutdown());
  // Once there is a report to show, the dirty shutdown no longer counts as one without anything to
  // show.
  Report("CrashReport_x.txt", "imported");
  LoadPendingReports();
  EXPECT_FALSE(HasUnreportedDirtyShutdown());
}

}  // namespace
