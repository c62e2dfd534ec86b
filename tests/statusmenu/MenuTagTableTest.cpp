/*
 * Checks that a table built from single entries and repeated patterns behaves like the flat list
 * it stands for. Each case is described as steps, which Made turns into append and appendRepeated
 * calls, and is compared with the entries written out in full. Tags count from 1 while indexes
 * count from 0, and a tag outside the table gives a null string.
 */
#include <gtest/gtest.h>

#include <optional>

#include "statusmenu/MenuTagTable.h"

namespace {

// One append: a single entry (no count), or a pattern repeated.
struct Step {
  QStringList pattern;
  // No count and a count of 0 are different: without one the first string is appended as a single
  // entry, with 0 the repeated form is called and must add nothing.
  std::optional<qsizetype> times = std::nullopt;
};

// The steps are applied in order, as the order decides the tags. A step without a count needs at
// least one string in its pattern, because first() is called on it.
MenuTagTable Made(const std::vector<Step>& steps) {
  MenuTagTable table;
  for (const Step& step : steps) {
    if (step.times)
      table.appendRepeated(std::span(step.pattern.constData(), size_t(step.pattern.size())),
                           *step.times);
    else
      table.append(step.pattern.first());
  }
  return table;
}

struct TableCase {
  const char* name;
  std::vector<Step> steps;
  QStringList entries;
};

const TableCase kCases[] = {
    {"empty", {}, {}},
    {"single entries", {{{"1/-2"}}, {{"1/-3"}}}, {"1/-2", "1/-3"}},
    {"one pattern of three",
     {{{"1/-7", "1/-6", "1/-4"}, 3}},
     {"1/-7", "1/-6", "1/-4", "1/-7", "1/-6", "1/-4", "1/-7", "1/-6", "1/-4"}},
    {"a pattern of one", {{{"2/-2"}}, {{"2/-7"}, 3}}, {"2/-2", "2/-7", "2/-7", "2/-7"}},
    // Two displays as a build reserves them: favourites, the display's own
    // actions, every mode; the second without a favourite toggle.
    {"runs between single entries",
     {{{"1/-7", "1/-6", "1/-4"}, 2},
      {{"1/-5"}},
      {{"1/-2"}},
      {{"1/-3"}},
      {{"1/-7", "1/-6", "1/-4"}, 1},
      {{"2/-2"}},
      {{"2/-3"}},
      {{"2/-7", "2/-6"}, 3}},
     {"1/-7", "1/-6", "1/-4", "1/-7", "1/-6", "1/-4", "1/-5", "1/-2", "1/-3", "1/-7",
      "1/-6", "1/-4", "2/-2", "2/-3", "2/-7", "2/-6", "2/-7", "2/-6", "2/-7", "2/-6"}},
    {"no repeat and no pattern add nothing",
     {{{"1/-2"}}, {{"1/-7", "1/-6"}, 0}, {{}, 4}, {{"1/-7"}, -1}, {{"1/-3"}}},
     {"1/-2", "1/-3"}},
};

TEST(MenuTagTableTest, EveryTagFindsItsEntryInOrder) {
  for (const TableCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const MenuTagTable table = Made(c.steps);
    EXPECT_EQ(table.size(), c.entries.size());
    EXPECT_EQ(table.isEmpty(), c.entries.isEmpty());
    EXPECT_EQ(table, c.entries);
    EXPECT_EQ(table.toList(), c.entries);
    // The table also has to convert to a plain list without an explicit call.
    const QStringList converted = table;
    EXPECT_EQ(converted, c.entries);
    for (qsizetype i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(table.entryOf(i + 1), c.entries[i]) << "tag " << i + 1;
      EXPECT_EQ(table.at(i), c.entries[i]) << "index " << i;
      EXPECT_EQ(table[i], c.entries[i]) << "index " << i;
    }
    // The tags just outside both ends, and one below zero. For the empty table the last of them is
    // 1, so even the first tag has to give null there.
    for (qint64 outside : {qint64(0), qint64(-1), qint64(c.entries.size() + 1)})
      EXPECT_TRUE(table.entryOf(outside).isNull()) << "tag " << outside;
  }
}

// The thousands of entries of a large display: each run's first and last tag.
TEST(MenuTagTableTest, LongRunsAreFoundAtTheirEdges) {
  MenuTagTable table;
  const QString modes[3] = {"16/-7", "16/-6", "16/-4"};
  table.append("16/-2");
  table.appendRepeated(modes, 400);
  table.append("17/-2");
  table.appendRepeated(std::span(modes, 2), 400);
  ASSERT_EQ(table.size(), 1 + 1200 + 1 + 800);
  // The first run covers tags 2 to 1201. Tag 1200 lies 1198 entries into it, and 1198 modulo 3 is
  // 1, which gives "16/-6". The second run covers 1203 to 2002 with two strings: 799 modulo 2 is
  // 1, again "16/-6".
  const std::pair<qint64, QString> edges[] = {{1, "16/-2"},    {2, "16/-7"},    {4, "16/-4"},
                                              {5, "16/-7"},    {1200, "16/-6"}, {1201, "16/-4"},
                                              {1202, "17/-2"}, {1203, "16/-7"}, {2002, "16/-6"}};
  for (const auto& [tag, entry] : edges) EXPECT_EQ(table.entryOf(tag), entry) << "tag " << tag;
}

TEST(MenuTagTableTest, EqualityComparesEveryEntry) {
  const MenuTagTable table = Made({{{"1/-2"}}, {{"1/-7", "1/-6"}, 2}, {{"1/-3"}}});
  EXPECT_EQ(table, (QStringList{"1/-2", "1/-7", "1/-6", "1/-7", "1/-6", "1/-3"}));
  // Same size, one entry of the repeated run's second pass differs.
  EXPECT_FALSE(table == (QStringList{"1/-2", "1/-7", "1/-6", "1/-7", "1/-4", "1/-3"}));
  // One entry short and one entry too many: a list that agrees as far as the shorter side goes is
  // still not equal.
  EXPECT_FALSE(table == (QStringList{"1/-2", "1/-7", "1/-6", "1/-7", "1/-6"}));
  EXPECT_FALSE(table == (QStringList{"1/-2", "1/-7", "1/-6", "1/-7", "1/-6", "1/-3", "1/-3"}));
}

// Clearing 16 entries, 15 of them from a run, must also forget where the run began. Otherwise the
// entry appended next would not be found at tag 1.
TEST(MenuTagTableTest, ClearAndAssignmentStartAgainAtTagOne) {
  MenuTagTable table = Made({{{"1/-2"}}, {{"1/-7", "1/-6", "1/-4"}, 5}});
  table.clear();
  EXPECT_TRUE(table.isEmpty());
  EXPECT_TRUE(table.entryOf(1).isNull());
  table.append("2/-3");
  EXPECT_EQ(table, QStringList{"2/-3"});

  const QString mode[] = {"2/-7"};
  table.appendRepeated(mode, 2);
  // Assigning a list replaces the single entry and the run together. The table can still grow
  // afterwards: the next append gets tag 3.
  table = QStringList{"3/-2", "4/-5"};
  EXPECT_EQ(table.size(), 2);
  EXPECT_EQ(table.entryOf(2), "4/-5");
  table.append("4/-2");
  EXPECT_EQ(table, (QStringList{"3/-2", "4/-5", "4/-2"}));
}

}  // namespace
