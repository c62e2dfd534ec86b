#include <gtest/gtest.h>

#include <functional>

#include "base/Dictionary.h"
#include "base/RuntimeException.h"

TEST(DictionaryTest, KeepsInsertionOrderAndMatchesTextKeysWithoutCase) {
  Dictionary d;
  d.SetValue("Zeta", 1);
  d.SetValue("alpha", 2);
  d.SetValue(QVariant(qint64(7)), "seven");
  d.SetValue("ZETA", 3);  // same key: value replaced, place and spelling kept
  ASSERT_EQ(d.KeyCount(), 3);
  EXPECT_EQ(d.Key(0).toString(), "Zeta");
  EXPECT_EQ(d.ValueAt(0).toInt(), 3);
  EXPECT_EQ(d.Value(QVariant(int(7))).toString(), "seven");  // int and int64 are one key
  EXPECT_FALSE(d.HasKey("7"));                               // a text is not a number
  d.Remove("ALPHA");
  EXPECT_EQ(d.Keys(), (QList<QVariant>{"Zeta", QVariant(qint64(7))}));
  EXPECT_EQ(d.Value(QVariant(qint64(7))).toString(), "seven");  // index survives removal
  EXPECT_THROW(d.Value("missing"), KeyNotFoundException);
  EXPECT_THROW(d.Remove("missing"), KeyNotFoundException);
  EXPECT_THROW(d.Key(5), OutOfBoundsException);
}

TEST(DictionaryTest, TextKeysMatchWithoutCaseBeyondAscii) {
  Dictionary d;
  d.SetValue(QString::fromUtf8("Äpfel"), 1);
  d.SetValue(QString::fromUtf8("ΣΟΦΊΑ"), 2);
  d.SetValue("[Key@Z]", 3);
  EXPECT_EQ(d.Lookup(QString::fromUtf8("äPFEL"), 0).toInt(), 1);
  EXPECT_EQ(d.Lookup(QString::fromUtf8("σοφία"), 0).toInt(), 2);
  EXPECT_EQ(d.Lookup("[key@z]", 0).toInt(), 3);
  // Only letters fold: the characters next to them in the code table do not.
  EXPECT_FALSE(d.HasKey("{key`z}"));
  EXPECT_FALSE(d.HasKey("[Key@Z"));
}

TEST(DictionaryTest, TravelsInAVariantByReference) {
  DictionaryRef d = NewDictionary();
  QVariant v = ToVariant(d);
  DictionaryFrom(v)->SetValue("k", true);
  EXPECT_TRUE(d->Value("k").toBool());
  EXPECT_EQ(DictionaryFrom(QVariant("text")), nullptr);
  EXPECT_EQ(DictionaryFrom(QVariant()), nullptr);
}

// Readers keep what they made of a dictionary while its change count stays:
// every way of changing it moves the count, and reading never does.
TEST(DictionaryTest, EveryChangeMovesTheChangeCountAndNoReadDoes) {
  const struct {
    const char* change;
    std::function<void(Dictionary&)> apply;
  } cases[] = {
      {"new key", [](Dictionary& d) { d.SetValue("new", 1); }},
      {"new value of a key in another case", [](Dictionary& d) { d.SetValue("A", 9); }},
      {"the same value set again", [](Dictionary& d) { d.SetValue("a", 1); }},
      {"removal", [](Dictionary& d) { d.Remove("b"); }},
      {"clearing", [](Dictionary& d) { d.Clear(); }},
      {"assignment of a copy", [](Dictionary& d) { d = Dictionary(d); }},
      {"assignment of another", [](Dictionary& d) { d = Dictionary(); }},
  };
  for (const auto& c : cases) {
    Dictionary d;
    d.SetValue("a", 1);
    d.SetValue("b", 2);
    const quint64 before = d.ChangeCount();
    (void)d.HasKey("a");
    (void)d.Lookup("b", 0);
    (void)d.Keys();
    EXPECT_EQ(d.ChangeCount(), before) << c.change;
    c.apply(d);
    EXPECT_GT(d.ChangeCount(), before) << c.change;
  }
  // A failed removal changes nothing.
  Dictionary d;
  const quint64 before = d.ChangeCount();
  EXPECT_THROW(d.Remove("missing"), KeyNotFoundException);
  EXPECT_EQ(d.ChangeCount(), before);
}
