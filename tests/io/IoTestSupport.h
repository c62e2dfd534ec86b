/*
 * Gives a test its own simulated platform services and keeps raw pointers to them, so it can
 * change their settings or read what they recorded. SetUp makes four folders under one temporary
 * root before it points the special folders and the static home folder into them. TearDown clears
 * only the home folder and the random generator; the services stay installed until others are set.
 * A derived fixture that overrides SetUp therefore calls this one first and adds its own services
 * afterwards. The static helpers go to the disk directly, not through the installed file manager.
 */
#pragma once
// A sandbox for the file layer: every place it uses lies in a fresh
// temporary folder, and every report (message box, debug log, system log) is
// recorded for the test to read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/DebugLog.h"
#include "foundation/GlobalMethods.h"
#include "io/FolderItem.h"
#include "platform/filemanager/FileManager.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/systemlog/SystemLog.h"

class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running. With no temporary folder the root
    // path is empty, and Path("data") would name "/data".
    ASSERT_TRUE(root.isValid());
    for (const char* name : {"data", "tmp", "home", "work"}) QDir(root.path()).mkdir(name);
    auto folders = std::make_unique<SimulatedSpecialFolders>();
    folders->applicationData = Path("data");
    folders->temporary = Path("tmp");
    // The pointer is taken before the move, which leaves the local one null.
    Folders = folders.get();
    Platform::SetSpecialFolders(std::move(folders));
    auto manager = std::make_unique<SimulatedFileManager>();
    Files = manager.get();
    Platform::SetFileManager(std::move(manager));
    auto box = std::make_unique<RecordingPlainMessageBox>();
    Box = box.get();
    Platform::SetPlainMessageBox(std::move(box));
    auto log = std::make_unique<SimulatedSystemLog>();
    SystemLines = log.get();
    Platform::SetSystemLog(std::move(log));
    GlobalMethods::ClearDebugLog();
    GlobalMethods::xHomeStatic = FolderItem(Path("home"));
    // A fixed seed gives the same sequence of numbers in every run.
    GlobalMethods::MasterRandom = std::make_unique<QRandomGenerator>(1234);
  }

  void TearDown() override {
    GlobalMethods::xHomeStatic = FolderItem();
    GlobalMethods::MasterRandom.reset();
  }

  QString Path(const QString& relative) const { return root.path() + "/" + relative; }
  FolderItem Item(const QString& relative) const { return FolderItem(Path(relative)); }

  // Replaces what the file held. A failed ASSERT leaves only this helper, so the calling test goes
  // on with the failure recorded.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // A file that cannot be opened reads as empty, just like an empty one.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Permission bits of the entry itself.
  static int Mode(const QString& path) {
    struct stat st;
    // lstat does not follow a symbolic link. The mask drops the file type, so 0100644 gives 0644,
    // and -1 can never be a real mode.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }
  // Names in a folder, hidden ones included.
  static QStringList Entries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
  }

  // Debug-log lines, oldest first.
  static QStringList DebugLines() {
    QStringList lines = GlobalMethods::DebugLog();
    // The log hands out its newest line first.
    std::reverse(lines.begin(), lines.end());
    return lines;
  }

  QTemporaryDir root;
  SimulatedSpecialFolders* Folders = nullptr;
  SimulatedFileManager* Files = nullptr;
  RecordingPlainMessageBox* Box = nullptr;
  SimulatedSystemLog* SystemLines = nullptr;
};
