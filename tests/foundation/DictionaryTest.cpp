#include <gtest/gtest.h>

#include "foundation/Dictionary.h"
#include "foundation/RuntimeException.h"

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
