// Outside text in the debug log: whole up to its bound, then cut on a
// character boundary with the sizes of what was logged and of the whole.
#include <gtest/gtest.h>

#include "foundation/BoundedText.h"

namespace {

TEST(BoundedTextTest, TextIsLoggedWholeUpToTheBoundThenCutWithItsSize) {
  const qsizetype limit = DebugLog::kOutsideTextLimit;
  const QString euro = QString(QChar(0x20AC));               // three bytes
  const QString clef = QString::fromUcs4(U"\U0001D11E", 1);  // four bytes, two units
  const QString fits(limit, 'a');
  const struct {
    const char* name;
    QString text;
    QString logged;
  } rows[] = {
      {"empty", "", ""},
      {"exactly the bound", fits, fits},
      {"one byte over", fits + "b", fits + " [65536 of 65537 bytes logged]"},
      // 65,535 bytes of ASCII, then a character that would end past the bound.
      {"a character across the bound", QString(limit - 1, 'a') + euro + "tail",
       QString(limit - 1, 'a') + " [65535 of 65542 bytes logged]"},
      {"a pair across the bound", QString(limit - 2, 'a') + clef,
       QString(limit - 2, 'a') + " [65534 of 65538 bytes logged]"},
      {"many megabytes", QString(8 * 1024 * 1024, 'x'),
       QString(limit, 'x') + " [65536 of 8388608 bytes logged]"},
  };
  for (const auto& row : rows) EXPECT_EQ(DebugLog::BoundedText(row.text), row.logged) << row.name;
}

}  // namespace
