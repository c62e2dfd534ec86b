/*
 * Checks that a save either puts exactly the given bytes at the destination or leaves what is
 * there alone and says why. The content goes to a temporary file, is copied into a work folder
 * beside the destination and is then swapped or moved into place. Hooks in a simulated file
 * manager run just before those stages, so a test can act as another program or make the system
 * fail. Messages go to the message box or the debug log, and notes on cleaning up go to the system
 * log. The folder listings after a save show whether anything was left behind.
 */
#include <sys/resource.h>

#include <csignal>

#include "io/FolderItemExtension.h"
#include "io/IoTestSupport.h"
#include "support/ScopedSignals.h"

using namespace FolderItemExtension;

namespace {

// The first line of most failure messages. The path follows it when one is known, then an empty
// line and the reason.
const QString kNotSaved = "The file could not be saved.";
const QString kChanged = "The destination changed during the save. The file was not replaced.";

class AtomicSaveTest : public IoTest {
 protected:
  // What another program does to a file: writes a new one and renames it in.
  void ReplaceBehindOurBack(const QString& path, const QByteArray& bytes) {
    // Writing a second file and renaming it gives the path a new file with its own identity.
    // Writing into the old file would change only its content.
    Write(path + ".other", bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".other").constData(),
                       QFile::encodeName(path).constData()),
              0);
  }
  // A finished source file in the temporary folder.
  FolderItem Source(const QByteArray& bytes) {
    Write(Path("tmp/source"), bytes);
    return Item("tmp/source");
  }
};

TEST_F(AtomicSaveTest, NewAndExistingFilesGetExactlyTheBytes) {
  // Mixed line ends and a character of two bytes would show any conversion of the text on its way
  // to the file.
  const QByteArray text = "Line one\r\nline two \xC3\xA9\n";
  ASSERT_TRUE(
      SaveInfoToFileTQR(Item("work/new.txt"), EncodedText(text, TextEncoding::UTF8), true, false));
  EXPECT_EQ(Read(Path("work/new.txt")), text);

  // The old content is longer than the new, so any of it left at the end of the file would be
  // noticed.
  Write(Path("work/old.txt"), "old content that is longer");
  ASSERT_EQ(::chmod(QFile::encodeName(Path("work/old.txt")).constData(), 0640), 0);
  ASSERT_TRUE(SaveInfoToFileTQR(Item("work/old.txt"), QStringLiteral("new"), true, false));
  EXPECT_EQ(Read(Path("work/old.txt")), "new");
  EXPECT_EQ(Mode(Path("work/old.txt")), 0640) << "the replaced file's permissions carry over";

  // A null string is content too: it makes an empty file and is not taken for a missing text.
  ASSERT_TRUE(SaveInfoToFileTQR(Item("work/empty.txt"), QString(), true, false));
  EXPECT_EQ(Read(Path("work/empty.txt")), QByteArray());
  EXPECT_TRUE(FolderItem(Path("work/empty.txt")).Exists());

  // Nothing is left behind: no temporary file, no work folder, no message.
  EXPECT_TRUE(Entries(Path("tmp")).isEmpty());
  EXPECT_EQ(Entries(Path("work")), (QStringList{"empty.txt", "new.txt", "old.txt"}));
  EXPECT_TRUE(Box->Shown().isEmpty());
  EXPECT_TRUE(SystemLines->Lines().isEmpty());
}

// Only text labelled as UTF-16 gets a byte-order mark here, and only if the caller does not refuse
// it. UTF-8 and unlabelled bytes go out as they are, and a mark already among the bytes stays even
// though none would be added.
TEST_F(AtomicSaveTest, MarkFollowsTheEncodingUnlessRefused) {
  const QByteArray utf16 = QByteArray("h\0i\0", 4);
  struct Row {
    EncodedText text;
    bool noBOM;
    QByteArray file;
  } rows[] = {
      {{utf16, TextEncoding::UTF16LE}, false, QByteArray("\xFF\xFE") + utf16},
      {{utf16, TextEncoding::UTF16LE}, true, utf16},
      {{"\xEF\xBB\xBFhi", TextEncoding::UTF8}, false, "\xEF\xBB\xBFhi"},  // bytes are never changed
      {{"caf\xE9", TextEncoding::None}, false, "caf\xE9"},
      {{"", TextEncoding::UTF8}, false, ""},
  };
  for (const Row& row : rows) {
    // The rows write to the same path, so each save after the first also replaces an earlier file.
    ASSERT_TRUE(SaveInfoToFileTQR(Item("work/out"), row.text, true, row.noBOM));
    EXPECT_EQ(Read(Path("work/out")).toHex(' '), row.file.toHex(' '));
  }
}

TEST_F(AtomicSaveTest, AFolderInTheWayIsNeverTouched) {
  QDir(root.path()).mkpath("work/folder/inside");
  // The flag chooses only where the message goes, the box or the debug log. The refusal and its
  // wording are the same.
  for (bool show : {true, false}) {
    Box->Clear();
    GlobalMethods::ClearDebugLog();
    EXPECT_FALSE(SaveInfoToFileTQR(Item("work/folder"), QStringLiteral("text"), show, false));
    const QString message =
        kNotSaved + "\n" + Path("work/folder") + "\n\nA file cannot replace a folder.";
    EXPECT_EQ(Box->Shown(), show ? QStringList{message} : QStringList{});
    if (!show) {
      EXPECT_EQ(DebugLines(), QStringList{message});
    }
  }
  EXPECT_EQ(Entries(Path("work/folder")), QStringList{"inside"});
  // The temporary file stays where it was written.
  EXPECT_EQ(Entries(Path("tmp")).size(), 2);
}

TEST_F(AtomicSaveTest, MissingPiecesAreReported) {
  // An item without a path gives a message without the path line.
  EXPECT_FALSE(SaveInfoToFileTQR(FolderItem(), QStringLiteral("text"), true, false));
  EXPECT_EQ(Box->Shown(),
            QStringList{kNotSaved + "\n\nThe source or destination location could not be found."});
  // The text was already written when the destination was found to be missing, so that temporary
  // file is still there.
  EXPECT_EQ(Entries(Path("tmp")).size(), 1);

  Box->Clear();
  // With false as its last argument ApplyTempFile shows its message in the box.
  EXPECT_FALSE(ApplyTempFile(Item("tmp/none"), Item("work/x"), false));
  EXPECT_EQ(Box->Shown(), QStringList{kNotSaved + "\n\nThe source must be an existing file."});

  // Something that is not a regular file is never opened as a source.
  Box->Clear();
  // Opening a pipe for reading waits for a writer. There is none here, so a save that opened it
  // would hang instead of failing.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("tmp/pipe")).constData(), 0600), 0);
  EXPECT_FALSE(ApplyTempFile(Item("tmp/pipe"), Item("work/x"), false));
  EXPECT_EQ(Box->Shown(), QStringList{kNotSaved + "\n\nThe source must be an existing file."});

  // A source that fails while it is copied: the error's message and number.
  Box->Clear();
  // This file can be opened, but reading at its start fails with EIO, number 5, because no memory
  // is mapped at address 0. That puts the error in the middle of the copy, after the checks on the
  // source have passed.
  EXPECT_FALSE(ApplyTempFile(FolderItem("/proc/self/mem"), Item("work/x"), false));
  EXPECT_EQ(Box->Shown(),
            QStringList{kNotSaved + "\n" + Path("work/x") + "\n\nInput/output error (5)"});
  EXPECT_TRUE(Entries(Path("work")).isEmpty()) << "the work folder is removed";

  // The destination's folder does not exist: no work folder, the system says why.
  Box->Clear();
  EXPECT_FALSE(ApplyTempFile(Source("x"), Item("work/nofolder/x"), false));
  EXPECT_EQ(Box->Shown(), QStringList{kNotSaved + "\n" + Path("work/nofolder/x") +
                                      "\n\nNo such file or directory"});
  // A failed save keeps its source, so the content can still be saved elsewhere.
  EXPECT_TRUE(Item("tmp/source").Exists());
}

TEST_F(AtomicSaveTest, NoTemporaryFolder) {
  // Points the temporary folder at a path that does not exist, so the save fails before it can
  // write anything.
  Folders->temporary = Path("gone");
  EXPECT_FALSE(SaveInfoToFileTQR(Item("work/x"), QStringLiteral("text"), false, false));
  EXPECT_TRUE(Box->Shown().isEmpty());
  // Without the box this failure is silent, unlike a refused folder, which goes to the debug log.
  // The false result is the only sign.
  EXPECT_TRUE(DebugLines().isEmpty());
  EXPECT_FALSE(SaveInfoToFileTQR(Item("work/x"), QStringLiteral("text"), true, false));
  EXPECT_EQ(Box->Shown(),
            QStringList{"Failed to save out file content as the temporary folder could not be "
                        "found.\n\nPlease report this error to us."});
  EXPECT_FALSE(Item("work/x").Exists());
}

TEST_F(AtomicSaveTest, WriteErrorRemovesTheTemporaryFileAndKeepsTheDestination) {
  Write(Path("work/keep.txt"), "precious");
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Kept outside the block so that it is checked once the limit is lifted. A failure message
  // printed under the limit could itself be cut off.
  bool saved = true;
  {
    // The write fails with EFBIG instead of ending the process.
    const ScopedSignals tooLarge({SIGXFSZ}, SIG_IGN);
    // Only the soft limit is lowered. A lowered hard limit could not be raised again by an
    // ordinary process.
    struct rlimit small = {1024, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 4096 bytes against a limit of 1024, so the write stops part of the way through the temporary
    // file.
    saved = SaveInfoToFileTQR(Item("work/keep.txt"), QString(4096, 'x'), false, false);
    ::setrlimit(RLIMIT_FSIZE, &old);
  }

  EXPECT_FALSE(saved);
  // 27 is EFBIG on Linux, the error of a write beyond the size limit.
  EXPECT_EQ(DebugLines(),
            QStringList{"There was en error writing to the destination file.\n\nError Number: 27\n"
                        "Error Message: File too large"});
  EXPECT_TRUE(Box->Shown().isEmpty());
  EXPECT_TRUE(Entries(Path("tmp")).isEmpty());
  // The error comes while the temporary file is written, before the destination is involved.
  EXPECT_EQ(Read(Path("work/keep.txt")), "precious");
}

// The same path, another spelling of it and a hard link all lead to one file, and each counts as a
// success with nothing to do. If source and destination were taken for two files, removing the
// source after the save could delete the saved file itself.
TEST_F(AtomicSaveTest, SameFileIsLeftAlone) {
  FolderItem source = Source("same");
  EXPECT_TRUE(ApplyTempFile(source, source, false));
  EXPECT_TRUE(ApplyTempFile(source, Item("tmp/./source"), false));
  // A hard link is a second name for the same file, so comparing paths would not find the match.
  ASSERT_EQ(::link(QFile::encodeName(Path("tmp/source")).constData(),
                   QFile::encodeName(Path("work/hardlink")).constData()),
            0);
  EXPECT_TRUE(ApplyTempFile(source, Item("work/hardlink"), false));
  EXPECT_EQ(Read(Path("tmp/source")), "same");
  EXPECT_TRUE(Box->Shown().isEmpty());
  EXPECT_EQ(Entries(Path("work")), QStringList{"hardlink"});
}

// Another program acts at each stage of the save; its file always survives.
TEST_F(AtomicSaveTest, ADestinationChangedDuringTheSaveIsNeverOverwritten) {
  const QString target = Path("work/doc.txt");
  struct Row {
    const char* stage;
    bool existed;
    // A pointer to one of the manager's hooks, so that each row picks the stage at which the other
    // program acts.
    std::function<void()> SimulatedFileManager::*hook;
    bool vanish;
    // A change found at the swap or the move leaves a line break after the text; one found before
    // the copy does not.
    QString reasonTail;  // after the changed text
  } rows[] = {
      {"replaced before the copy", true, &SimulatedFileManager::beforeReplacementFolder, false, ""},
      {"deleted before the copy", true, &SimulatedFileManager::beforeReplacementFolder, true, ""},
      {"replaced just before the swap", true, &SimulatedFileManager::beforeReplace, false, "\n"},
      {"created just before the move", false, &SimulatedFileManager::beforeMove, false, "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stage);
    // Each row starts without the target, since the row before may have left the other program's
    // file there.
    QFile::remove(target);
    if (row.existed) Write(target, "original");
    Box->Clear();
    *Files = SimulatedFileManager();
    // Only the chosen hook is set, on a fresh manager, so no action from an earlier row can run
    // again.
    Files->*row.hook = [&] {
      if (row.vanish)
        QFile::remove(target);
      else
        ReplaceBehindOurBack(target, "theirs");
    };
    EXPECT_FALSE(SaveInfoToFileTQR(FolderItem(target), QStringLiteral("ours"), true, false));
    EXPECT_EQ(Box->Shown(),
              QStringList{kNotSaved + "\n" + target + "\n\n" + kChanged + row.reasonTail});
    // Empty bytes alone would not tell a missing file from an empty one; the folder listing that
    // follows does.
    EXPECT_EQ(Read(target), row.vanish ? QByteArray() : QByteArray("theirs"));
    EXPECT_EQ(Entries(Path("work")), row.vanish ? QStringList{} : QStringList{"doc.txt"})
        << "work folder removed";
  }
}

TEST_F(AtomicSaveTest, ALinkTheUserChoseLeadsToItsFileWhichIsReplacedInItsFolder) {
  QDir(root.path()).mkpath("elsewhere");
  Write(Path("elsewhere/target"), "link target");
  ASSERT_EQ(::chmod(QFile::encodeName(Path("elsewhere/target")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(Path("elsewhere/target"), Path("work/link")));
  ASSERT_TRUE(SaveInfoToFileTQR(Item("work/link"), QStringLiteral("saved"), true, false));
  // The link itself must survive. Renaming the new file onto its path would have put a plain file
  // there and left the real target with its old content.
  EXPECT_TRUE(Item("work/link").IsAlias());
  EXPECT_EQ(Read(Path("elsewhere/target")), "saved");
  EXPECT_EQ(Mode(Path("elsewhere/target")), 0600);
  EXPECT_EQ(Entries(Path("elsewhere")), QStringList{"target"});
  EXPECT_EQ(Entries(Path("work")), QStringList{"link"});
  // A link to a folder counts as the folder.
  QDir(root.path()).mkpath("tmp/dir");
  ASSERT_TRUE(QFile::link(Path("tmp/dir"), Path("work/dirlink")));
  // Following the link ends at a folder, so the save is refused as it is for a folder named
  // directly, and the link stays.
  EXPECT_FALSE(SaveInfoToFileTQR(Item("work/dirlink"), QStringLiteral("saved"), true, false));
  EXPECT_TRUE(Item("work/dirlink").IsAlias());
}

// After a failed swap the save cleans up only if it can tell that the former file is back in
// place. If the error names a place, it tries to move the file back from there; if not, it
// compares the identity of what is at the destination. When neither gives an answer, the work
// folder stays and the message names it or the place of the original.
TEST_F(AtomicSaveTest, FailedReplacementKeepsWhatMayBeTheOnlyCopy) {
  const QString target = Path("work/doc.txt");
  const QString aside = Path("aside");
  struct Row {
    const char* label;
    // Holds the number, the text and the place where the system left the former file, which may be
    // empty.
    FileOperationError error;
    bool moveAside;    // the system moved the former file out before failing
    bool theyReplace;  // another program's file is at the destination afterwards
    // The operation fails without saying why. Nothing is then known about the former file, so the
    // work folder is kept although the original is still in place.
    bool noErrorObject;
    QByteArray destination;
    bool workFolderKept;
    QString reason;  // {work} stands for the work folder's path
  } rows[] = {
      {"former file moved back",
       {5, "Input/output error", aside},
       true,
       false,
       false,
       "original",
       false,
       "Input/output error\n"},
      {"moving back failed",
       {5, "Input/output error", Path("nowhere")},
       false,
       false,
       false,
       "original",
       true,
       "Input/output error\nThe original file was retained at " + Path("nowhere")},
      {"no location, former file in place",
       {5, "Input/output error", {}},
       false,
       false,
       false,
       "original",
       false,
       "Input/output error\n"},
      {"no location, identity changed",
       {5, "Input/output error", {}},
       false,
       true,
       false,
       "theirs",
       true,
       "Input/output error\nThe replacement work directory was retained at {work}"},
      {"no error object",
       {},
       false,
       false,
       true,
       "original",
       true,
       "The replacement work directory was retained at {work}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Some rows leave their work folder behind on purpose, and it would be counted in the next
    // row.
    QDir(Path("work")).removeRecursively();
    QDir(root.path()).mkdir("work");
    Write(target, "original");
    Box->Clear();
    *Files = SimulatedFileManager();
    if (row.noErrorObject)
      Files->replaceFailsWithoutError = true;
    else
      Files->replaceFailure = row.error;
    // Runs before the simulated failure, so the files are already in the state that the error
    // describes.
    Files->beforeReplace = [&] {
      if (row.moveAside) {
        ASSERT_TRUE(QFile::rename(target, aside));
      }
      if (row.theyReplace) ReplaceBehindOurBack(target, "theirs");
    };
    EXPECT_FALSE(SaveInfoToFileTQR(FolderItem(target), QStringLiteral("ours"), true, false));
    EXPECT_EQ(Read(target), row.destination);
    // The filter leaves out the document itself, so only work folders are counted.
    QStringList work = Entries(Path("work")).filter(".lumetra-save-");
    EXPECT_EQ(work.size(), row.workFolderKept ? 1 : 0);
    QString reason = row.reason;
    if (!work.isEmpty()) {
      // The name of the work folder is not known beforehand, so the expected text gets it from the
      // listing.
      reason.replace("{work}", Path("work/") + work.first());
      EXPECT_EQ(Read(Path("work/") + work.first() + "/payload"), "ours")
          << "our copy is kept with it";
    }
    EXPECT_EQ(Box->Shown(), QStringList{kNotSaved + "\n" + target + "\n\n" + reason});
  }
}

TEST_F(AtomicSaveTest, CleanUpNotesGoToTheSystemLogOnly) {
  // The source was replaced while the save ran: it is not ours to delete.
  FolderItem source = Source("ours");
  // By now the content has been copied to the work folder, so the destination still gets "ours".
  // The file at the source path is another one and must stay.
  Files->beforeReplace = [&] { ReplaceBehindOurBack(Path("tmp/source"), "someone else's"); };
  Write(Path("work/doc.txt"), "old");
  EXPECT_TRUE(ApplyTempFile(source, Item("work/doc.txt"), false));
  EXPECT_EQ(Read(Path("work/doc.txt")), "ours");
  EXPECT_EQ(Read(Path("tmp/source")), "someone else's");
  // A source that stays behind does not make the save fail: the result is true and only this note
  // tells of it.
  EXPECT_EQ(SystemLines->Lines(),
            QStringList{"The save succeeded. The source file was retained: " + Path("tmp/source")});

  // A folder that is not empty is never removed.
  SystemLines->Clear();
  QDir(root.path()).mkpath("work/full/inside");
  // Removal takes a folder only when it is empty, so files that someone put there cannot be
  // deleted with it.
  DiscardSaveItem(Item("work/full"));
  EXPECT_TRUE(Item("work/full/inside").IsFolder());
  EXPECT_EQ(SystemLines->Lines(),
            QStringList{"Could not remove a temporary save item: Directory not empty"});
  EXPECT_TRUE(DebugLines().isEmpty());
  EXPECT_TRUE(Box->Shown().isEmpty());
}

TEST_F(AtomicSaveTest, FlushAndIdentity) {
  QString reason;
  EXPECT_FALSE(FlushSavePayload(Path("work/missing"), reason));
  EXPECT_EQ(reason, "The completed temporary file could not be flushed.");
  // The reason is written only on failure, so the old text has to go before the check that success
  // leaves it empty.
  reason.clear();
  Write(Path("work/a"), "a");
  EXPECT_TRUE(FlushSavePayload(Path("work/a"), reason));
  EXPECT_TRUE(reason.isEmpty());

  // Identity follows the file across a rename and tells a newcomer apart.
  const QString identity = SaveFileIdentity(Item("work/a"));
  EXPECT_FALSE(identity.isEmpty());
  // A rename changes the name and not the file, so the identity has to stay the same.
  ASSERT_TRUE(QFile::rename(Path("work/a"), Path("work/b")));
  EXPECT_EQ(SaveFileIdentity(Item("work/b")), identity);
  // The first file still exists as work/b, so the system cannot give its inode number to the new
  // one. Path and content are the same as before, and only the identity tells the two apart.
  Write(Path("work/a"), "a");
  EXPECT_NE(SaveFileIdentity(Item("work/a")), identity);
  // Where there is no file the identity is empty, so a caller can tell a vanished file from a
  // replaced one.
  EXPECT_TRUE(SaveFileIdentity(Item("work/missing")).isEmpty());
  EXPECT_TRUE(SaveFileIdentity(FolderItem()).isEmpty());
}

}  // namespace
