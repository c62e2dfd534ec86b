/*
 * Checks that a memo keeps a value once made and that one ForgetAll reaches live memos of
 * different value types, with a shared counter in the makers.
 */
#include <gtest/gtest.h>

#include <QString>

#include "foundation/ObjectMemo.h"

namespace {

struct Mode {
  int width = 0;
};

TEST(ObjectMemoTest, ForgettingMakesEveryLiveMemoMakeItsValuesAfresh) {
  ObjectMemo<Mode, int, QString> titles;
  ObjectMemo<Mode, int, int> areas;
  int made = 0;
  const auto title = [&made](const Mode& m) { return ++made, QString::number(m.width); };
  const auto area = [&made](const Mode& m) { return ++made, m.width * m.width; };
  const Mode mode{640};
  {
    // A memo gone before the forgetting is no longer asked.
    ObjectMemo<Mode, int, int> gone;
    gone.Get(mode, mode.width, area);
  }
  // Filling the short-lived memo counted as one. From here the first reads bring the count to 2,
  // and the reads after the forgetting to 4.
  made = 0;
  EXPECT_EQ(titles.Get(mode, mode.width, title), "640");
  EXPECT_EQ(areas.Get(mode, mode.width, area), 409600);
  titles.Get(mode, mode.width, title);
  areas.Get(mode, mode.width, area);
  EXPECT_EQ(made, 2);

  ObjectMemos::ForgetAll();
  EXPECT_EQ(titles.Get(mode, mode.width, title), "640");
  EXPECT_EQ(areas.Get(mode, mode.width, area), 409600);
  EXPECT_EQ(made, 4);
}

}  // namespace
