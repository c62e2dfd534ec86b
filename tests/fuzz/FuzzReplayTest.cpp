// Every input kept for a fuzz target (its seeds and every crash found) runs
// through the target again, so a fixed fault cannot come back unnoticed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "FuzzTarget.h"

void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

const QString kFuzzDir = QStringLiteral(LUMETRA_SOURCE_DIR "/fuzz");
// Replayed by the tests; fuzz/pending holds inputs of faults not yet fixed.
const QStringList kReplayedFolders = {"corpus", "crashes"};

QStringList FilesIn(const QString& folder) {
  QStringList paths;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
    paths << folder + "/" + name;
  return paths;
}

class FuzzReplayTest : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplayTest, KeptInputsPass) {
  const FuzzTarget& target = GetParam();
  EXPECT_FALSE(FilesIn(kFuzzDir + "/corpus/" + target.name).isEmpty())
      << "no seeds in fuzz/corpus/" << target.name;
  for (const QString& folder : kReplayedFolders) {
    for (const QString& path : FilesIn(kFuzzDir + "/" + folder + "/" + target.name)) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      const QByteArray bytes = file.readAll();
      try {
        target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
      } catch (const std::exception& e) {
        ADD_FAILURE() << path.toStdString() << ": " << e.what();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, testing::ValuesIn(FuzzTargets()),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                           return std::string(info.param.name);
                         });

// A folder of inputs under a name no target has would never be replayed.
TEST(FuzzReplayFoldersTest, EveryInputFolderBelongsToATarget) {
  QStringList names;
  for (const FuzzTarget& target : FuzzTargets()) names << target.name;
  for (const QString& folder : QStringList{"corpus", "crashes", "pending"}) {
    for (const QString& name :
         QDir(kFuzzDir + "/" + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      EXPECT_TRUE(names.contains(name))
          << "fuzz/" << folder.toStdString() << "/" << name.toStdString();
  }
}

}  // namespace
