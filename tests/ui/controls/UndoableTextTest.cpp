/*
 * Pins down the text rules of UndoableText, calling each function directly with plain strings and
 * no control. Most tests walk a table whose first column goes into the failure message, so a
 * broken rule can be told from its neighbours. Two small helpers build the modes that the clean-up
 * and key filter tables share. Replacing and link recognition take no mode and have tables of
 * their own.
 */
#include <gtest/gtest.h>

#include "ui/controls/UndoableText.h"

namespace {

using UndoableText::NumberMode;

// The flags are positional, in the order decimal, negative, empty, so Number(false, true) allows a
// minus and no point.
NumberMode Number(bool decimal = false, bool negative = false, bool empty = false) {
  NumberMode mode;
  mode.number = true;
  mode.allowDecimal = decimal;
  mode.allowNegative = negative;
  mode.allowEmpty = empty;
  return mode;
}

// Leaves number and allowDecimal as they are by default: the tables expect currency to take a
// point and show two decimals without either being set here.
NumberMode Currency(bool negative = false) {
  NumberMode mode;
  mode.currency = true;
  mode.allowNegative = negative;
  return mode;
}

// Results are compared as strings, not as values, so "1.50" must keep its last zero and "7" must
// become "7.00". The rows also fix what remains when nothing usable is left: "0" normally, but an
// empty text when the mode allows empty.
TEST(UndoableTextTest, TheCleanUpKeepsOnlyWhatTheModeAllows) {
  const struct {
    const char* shows;
    NumberMode mode;
    const char* text;
    const char* cleaned;
  } rows[] = {
      {"grouping commas go", Number(), "12,5", "125"},
      {"a point without decimals joins the digits", Number(), "3.5", "35"},
      {"no negatives", Number(), "-5", "5"},
      {"a minus inside is dropped", Number(), "5-3", "53"},
      {"letters alone", Number(), "abc", "0"},
      {"empty", Number(), "", "0"},
      {"leading zeros", Number(), "007", "7"},
      {"decimals kept as typed", Number(true), "1.50", "1.50"},
      {"thousands with decimals", Number(true), "1,234.5", "1234.5"},
      {"a trailing point", Number(true), "3.", "3"},
      {"the second point goes", Number(true), "1.2.3", "1.23"},
      {"a negative stays", Number(false, true), "-5", "-5"},
      {"two minus signs", Number(false, true), "--5", "-5"},
      {"minus zero is zero", Number(false, true), "-0", "0"},
      {"empty allowed: letters", Number(false, false, true), "abc", ""},
      {"empty allowed: spaces stay", Number(false, false, true), "   ", "   "},
      {"empty allowed: a lone minus stays", Number(false, false, true), "-", "-"},
      {"first plus dropped", Number(), "+5", "5"},
      {"currency pads", Currency(), "7", "7.00"},
      {"currency rounds half up", Currency(), "3.456", "3.46"},
      {"currency rounds a half away from zero", Currency(), "0.125", "0.13"},
      {"currency carries into the whole part", Currency(), "9.999", "10.00"},
      {"currency from a point", Currency(), ".5", "0.50"},
      {"currency drops the sign", Currency(), "-2", "2.00"},
      {"currency keeps an allowed sign", Currency(true), "-2", "-2.00"},
      // More digits than a double holds: every one stays.
      {"long numbers keep their digits", Number(), "12345678901234567890", "12345678901234567890"},
      {"long decimals keep their digits", Number(true), "0.12345678901234567891",
       "0.12345678901234567891"},
      {"long currency", Currency(), "98765432109876543.215", "98765432109876543.22"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(UndoableText::CleanNumber(row.mode, QString::fromUtf8(row.text)),
              QString::fromUtf8(row.cleaned))
        << row.shows;
  // With no mode set the text comes back untouched, its outer spaces included.
  EXPECT_EQ(UndoableText::CleanNumber(NumberMode(), QStringLiteral(" x ")), QStringLiteral(" x "));
}

// The text and caret are those before the key takes effect. A sign therefore passes at caret 0 and
// is refused at caret 1, and a second point is refused because the text already holds one.
TEST(UndoableTextTest, TheKeyFilterPassesDigitsAndWhatTheModeAllows) {
  // Number() has no parameter for the plus, so this mode is completed by hand.
  NumberMode plus = Number();
  plus.allowFirstPlus = true;
  const struct {
    const char* shows;
    NumberMode mode;
    QString key;
    QString text;
    int caret;
    bool refused;
  } rows[] = {
      {"digit", Number(), "7", "", 0, false},
      {"letter", Number(), "a", "", 0, true},
      {"backspace", Number(), QString(QChar(8)), "12", 2, false},
      {"point without decimals", Number(), ".", "1", 1, true},
      {"point with decimals", Number(true), ".", "1", 1, false},
      {"second point", Number(true), ".", "1.5", 3, true},
      {"minus at the start", Number(false, true), "-", "5", 0, false},
      {"minus later", Number(false, true), "-", "5", 1, true},
      {"minus not allowed", Number(), "-", "", 0, true},
      {"plus at the start", plus, "+", "", 0, false},
      {"plus later", plus, "+", "5", 1, true},
      {"no key text", Number(), "", "", 0, false},
      {"delete key 127", Number(), QString(QChar(127)), "", 0, true},
      {"currency point once", Currency(), ".", "3", 1, false},
      {"currency second point, even selected", Currency(), ".", "3.", 1, true},
      {"currency minus", Currency(true), "-", "", 0, true},
      {"currency comma", Currency(), ",", "1", 1, true},
      {"currency tab and return", Currency(), QStringLiteral("\t"), "", 0, false},
      {"no mode", NumberMode(), "a", "", 0, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(UndoableText::KeyRefused(row.mode, row.key, row.text, row.caret), row.refused)
        << row.shows;
}

// For "aXa" with "a" replaced by "aa", the first hit at 0 gives "aaXa" and the search goes on at
// 2, past the inserted text, finding the last "a" at 3. Searching from the start again would keep
// finding the replacement and not end. "AbA" becoming "cbc" shows that case is ignored, and an
// empty search changes nothing.
TEST(UndoableTextTest, ReplaceAllSearchesOnAfterEachReplacementAndEndsOnAnEmptySearch) {
  const struct {
    const char* text;
    const char* find;
    const char* with;
    const char* result;
  } rows[] = {
      {"aaa", "a", "b", "bbb"}, {"aXa", "a", "aa", "aaXaa"}, {"aaa", "a", "aa", "aaaaaa"},
      {"AbA", "a", "c", "cbc"}, {"abc", "", "x", "abc"},     {"abc", "z", "x", "abc"},
  };
  for (const auto& row : rows) {
    QString text = QString::fromUtf8(row.text);
    // The text is reached through two callbacks, one that reads and one that replaces. Both
    // capture the same string by reference, so a read after a replacement sees the changed text.
    UndoableText::ReplaceAll(
        QString::fromUtf8(row.find), QString::fromUtf8(row.with), [&text] { return text; },
        [&text](qsizetype at, qsizetype length, const QString& with) {
          text.replace(at, length, with);
        });
    EXPECT_EQ(text, QString::fromUtf8(row.result)) << row.text << " " << row.find;
  }
}

TEST(UndoableTextTest, LinksOpenOnlyAsWebOrMailAddresses) {
  const struct {
    const char* text;
    const char* address;
  } rows[] = {
      {"me@example.com", "mailto:me%40example.com"},
      {"http://x@y", "mailto:http%3A%2F%2Fx%40y"},
      {"example.com", "http://example.com"},
      {"https://example.com/a", "https://example.com/a"},
      {"file:///etc/passwd", ""},
      {"javascript://alert(1)", ""},
      {"smb://server/share", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(UndoableText::LinkAddress(QString::fromUtf8(row.text)),
              QString::fromUtf8(row.address))
        << row.text;
}

}  // namespace
