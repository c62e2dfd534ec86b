/*
 * Pins down the text that StringValueTQR gives for each kind of value and the list of texts that
 * ArrayValueAsStringTQR gives for a list. Numbers read the same in every locale tried, while dates
 * follow the user's. Containers are turned into text by applying the same rules to their elements,
 * and property-list values read like the variants they correspond to.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include "base/Dictionary.h"
#include "foundation/LocaleScope.h"
#include "foundation/QtPrinters.h"
#include "foundation/UniversalExtension.h"
#include "platform/preferences/PlistValue.h"

using namespace UniversalExtension;

namespace {

// Keys are variants as well, so a number can be one. Entries are set in the order given, and the
// expected texts list them in that order.
DictionaryRef MakeDictionary(std::initializer_list<std::pair<QVariant, QVariant>> entries) {
  DictionaryRef dictionary = NewDictionary();
  for (const auto& [key, value] : entries) dictionary->SetValue(key, value);
  return dictionary;
}

}  // namespace

// Reals are rounded to two decimals and lose trailing zeros: 2.999 gives 3, while 1234567.25 keeps
// both. List elements are joined by line breaks, dictionary keys and values are put in quotes, and
// quotes inside a nested text are not escaped. A kind without a text, such as a colour, gives an
// empty one.
TEST(StringValueTest, EachKindHasItsReadableText) {
  struct Row {
    QVariant value;
    QString text;
  } rows[] = {
      {QVariant(), ""},
      {true, "Yes"},
      {false, "No"},
      {-7, "-7"},
      {qint64(1234567), "1234567"},
      {uint(4294967295u), "4294967295"},
      {quint64(18446744073709551615ull), "18446744073709551615"},
      {3.0, "3"},
      {1.5, "1.5"},
      {2.999, "3"},
      {1234567.25, "1234567.25"},
      {0.1f, "0.1"},
      {QStringLiteral("a, b"), "a, b"},
      {QByteArray("\x01\xAB", 2), "<01 AB>"},
      {QByteArray(), "<>"},
      {QColor(Qt::red), ""},
      {QVariant::fromValue(QFileInfo("/tmp/some folder/file.txt")), "/tmp/some folder/file.txt"},
      {ToVariant(DictionaryRef()), ""},
      {QVariantList{1, "a", false}, "1\na\nNo"},
      {QVariantList{}, ""},
      {QStringList{"x", "y"}, "x\ny"},
      {ToVariant(MakeDictionary({{"Name", "LCD"}, {"Main", true}})),
       R"({"Name" => "LCD","Main" => "Yes"})"},
      {ToVariant(MakeDictionary({})), "{}"},
      {ToVariant(MakeDictionary({{"k", QVariantList{1, 2}}})), "{\"k\" => \"1\n2\"}"},
      {ToVariant(MakeDictionary({{7, ToVariant(MakeDictionary({{"in", 2.5}}))}})),
       R"({"7" => "{"in" => "2.5"}"})"},
  };
  // Numbers never take the user's separators.
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    // Lives for one pass, so the whole table is repeated under each locale; German would otherwise
    // write 1234567.25 with a comma.
    LocaleScope scope(locale);
    for (const Row& row : rows)
      EXPECT_EQ(StringValueTQR(row.value), row.text)
          << row.value.typeName() << " in " << locale.name().toStdString();
  }
}

TEST(StringValueTest, PropertyListValuesReadAsTheVariantsTheyConvertTo) {
  PlistRef dictionary = PlistValue::NewDictionary();
  dictionary->SetValue("Size", PlistValue::NewReal(2.5));
  PlistRef list = PlistValue::NewArray();
  list->Append(PlistValue::NewInteger(-3));
  list->Append(PlistValue::NewBoolean(true));
  dictionary->SetValue("List", list);
  dictionary->SetValue("Bytes", PlistValue::NewData(QByteArray("\x0A\xFF", 2)));
  // Entries come in the order they were set. The list's line break ends up inside its quotes, and
  // bytes read as uppercase hex pairs.
  EXPECT_EQ(StringValueTQR(QVariant::fromValue(dictionary)),
            "{\"Size\" => \"2.5\",\"List\" => \"-3\nYes\",\"Bytes\" => \"<0A FF>\"}");
  EXPECT_EQ(StringValueTQR(QVariant::fromValue(PlistValue::NewString("LCD"))), "LCD");
  EXPECT_EQ(StringValueTQR(QVariant::fromValue(PlistRef())), "");
  // A kind without a variant form reads as nothing (and is logged once).
  EXPECT_EQ(StringValueTQR(QVariant::fromValue(PlistValue::NewNull())), "");
}

TEST(StringValueTest, DatesReadInTheUsersLocale) {
  LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
  // The zone is one hour ahead of UTC, and 14:07:03 is expected back as 2:07:03 PM, so the date is
  // shown in its own zone and not in the machine's.
  const QDateTime date(QDate(2024, 3, 5), QTime(14, 7, 3), QTimeZone(3600));
  // Some locale data put a narrow no-break space before PM; turning it into a plain one makes the
  // comparison independent of that.
  EXPECT_EQ(StringValueTQR(date).replace(QChar(0x202F), u' '), "Mar 5, 2024 2:07:03 PM");
  EXPECT_EQ(StringValueTQR(QDateTime()), "");
}

TEST(StringValueTest, ListsGiveOneTextPerElement) {
  // A value that is not a list gives no texts at all, rather than a list holding its single text.
  EXPECT_TRUE(ArrayValueAsStringTQR(QVariant()).isEmpty());
  EXPECT_TRUE(ArrayValueAsStringTQR(42).isEmpty());
  EXPECT_TRUE(ArrayValueAsStringTQR(QStringLiteral("not a list")).isEmpty());
  // Only the outer list is split: the inner list 2, 3 stays one element, with a line break between
  // its numbers.
  EXPECT_EQ(ArrayValueAsStringTQR(QVariantList{1, QVariantList{2, 3}, QByteArray("\xFF", 1), true}),
            (QStringList{"1", "2\n3", "<FF>", "Yes"}));
  // A typed list is accepted as well as a list of variants.
  EXPECT_EQ(ArrayValueAsStringTQR(QVariant::fromValue(QList<double>{0.5, 2})),
            (QStringList{"0.5", "2"}));
}
