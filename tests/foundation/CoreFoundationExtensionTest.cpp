/*
 * Checks the conversion between property list values and Qt variants in both directions, along
 * with dates and the text form. ValueAsOmTQR() turns a property list value into a variant and
 * ValueAsCFTQR() goes the other way, nested lists and dictionaries included. They differ in what
 * they do with an element they can't convert: the first keeps an empty place in the list and logs
 * it, the second leaves the entry out. The tests share the global debug log, which is cleared
 * before each one because some compare its whole content.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>

#include "base/DebugLog.h"
#include "base/Dictionary.h"
#include "base/RuntimeException.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/ExtensionDate.h"
#include "foundation/QtPrinters.h"
#include "platform/preferences/PlistXml.h"

using namespace CoreFoundationExtension;

namespace {

class CoreFoundationExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override { GlobalMethods::ClearDebugLog(); }
};

// The type is compared as well as the value, since QVariant can call numbers of different types
// equal, and 3.0 has to stay a double. A float keeps its own value when widened, so 0.1f does not
// become the double 0.1.
TEST_F(CoreFoundationExtensionTest, ScalarsBecomeTheirVariantKinds) {
  const QUuid uuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
  const struct {
    const char* name;
    PlistRef value;
    int typeId;
    QVariant expected;
  } cases[] = {
      {"integer", PlistValue::NewInteger(3), QMetaType::LongLong, QVariant(qint64(3))},
      {"real 3.0", PlistValue::NewReal(3.0), QMetaType::Double, QVariant(3.0)},
      {"float", PlistValue::NewFloat32(0.1f), QMetaType::Double, QVariant(double(0.1f))},
      {"Boolean", PlistValue::NewBoolean(true), QMetaType::Bool, QVariant(true)},
      {"string", PlistValue::NewString("Größe"), QMetaType::QString, QVariant("Größe")},
      {"data", PlistValue::NewData(QByteArray("\0\1", 2)), QMetaType::QByteArray,
       QVariant(QByteArray("\0\1", 2))},
      {"uuid", PlistValue::NewUuid(uuid), QMetaType::QString,
       QVariant("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")},
  };
  for (const auto& c : cases) {
    const QVariant v = ValueAsOmTQR(c.value);
    EXPECT_EQ(v.typeId(), c.typeId) << c.name;
    EXPECT_EQ(v, c.expected) << c.name;
  }
  const QVariant file = ValueAsOmTQR(PlistValue::NewUrl(QUrl::fromLocalFile("/tmp/x.txt")));
  EXPECT_EQ(file.value<QFileInfo>().filePath(), "/tmp/x.txt");
  // A null reference throws, whereas an unknown kind inside a list, as in the next test, is only
  // logged.
  EXPECT_THROW(ValueAsOmTQR(nullptr), NilObjectException);
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST_F(CoreFoundationExtensionTest, UnknownKindInAListIsAnEmptyElementWithOneLogLine) {
  PlistRef array = PlistValue::NewArray();
  array->Append(PlistValue::NewInteger(1));
  array->Append(PlistValue::NewNull());
  array->Append(PlistValue::NewString("z"));
  // The null keeps its place as an invalid variant, so "z" is still at index 2.
  const QVariantList list = ValueAsOmTQR(array).toList();
  ASSERT_EQ(list.size(), 3);
  EXPECT_FALSE(list[1].isValid());
  EXPECT_EQ(list[2].toString(), "z");
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList{"Unhandled OmDictFromCFDict() of type: CFNull"});
}

TEST_F(CoreFoundationExtensionTest, NestedStructuresConvertBothWays) {
  DictionaryRef inner = NewDictionary();
  inner->SetValue("name", "Studio Display");
  inner->SetValue("hz", 60.0);
  DictionaryRef root = NewDictionary();
  root->SetValue("displays", QVariantList{ToVariant(inner), QVariantList{}, qint64(-4)});
  root->SetValue("empty", ToVariant(NewDictionary()));
  root->SetValue("flag", false);

  // The tree goes to a property list here and back below, so a loss on either way shows. The empty
  // list and the empty dictionary have to return as such and not as nothing, and -4 as a 64-bit
  // integer.
  PlistRef cf = ValueAsCFTQR(ToVariant(root));
  ASSERT_TRUE(cf);
  PlistRef displays = cf->Lookup("displays");
  ASSERT_EQ(displays->Count(), 3);
  EXPECT_EQ(displays->At(0)->Lookup("name")->StringValue(), "Studio Display");
  EXPECT_EQ(displays->At(1)->Count(), 0);
  EXPECT_FALSE(cf->Lookup("flag")->BooleanValue());

  DictionaryRef back = DictionaryFrom(ValueAsOmTQR(cf));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Keys(), root->Keys());
  const QVariantList list = back->Value("displays").toList();
  ASSERT_EQ(list.size(), 3);
  DictionaryRef innerBack = DictionaryFrom(list[0]);
  ASSERT_TRUE(innerBack);
  EXPECT_EQ(innerBack->Value("name").toString(), "Studio Display");
  EXPECT_EQ(innerBack->Value("hz").toDouble(), 60.0);
  EXPECT_EQ(list[1].toList().size(), 0);
  EXPECT_EQ(list[2].typeId(), QMetaType::LongLong);
  EXPECT_TRUE(DictionaryFrom(back->Value("empty"))->IsEmpty());
}

TEST_F(CoreFoundationExtensionTest, VariantsWithoutAFormAreLeftOut) {
  DictionaryRef d = NewDictionary();
  d->SetValue(qint64(1), "number key");
  d->SetValue("1", "text key");  // same text form: the first one stays
  d->SetValue("nil", QVariant());
  d->SetValue("colour", QColor(Qt::red));
  d->SetValue("nil dictionary", ToVariant(DictionaryRef()));
  // Elements without a form close up: five become two, and "b" moves from index 3 to index 1.
  d->SetValue("list", QVariantList{QVariant(), 1, QColor(Qt::blue), "b", QVariant()});
  d->SetValue("bytes", QByteArray());
  d->SetValue("int32", 7);
  d->SetValue("single", 0.1f);
  d->SetValue("texts", QStringList{"x", "y"});

  PlistRef cf = ValueAsCFTQR(ToVariant(d));
  ASSERT_TRUE(cf);
  QStringList keys;
  // Reading the keys by index checks their order too. Of the ten entries set above six are left,
  // in the order they were set.
  for (qsizetype i = 0; i < cf->Count(); ++i) keys << cf->KeyAt(i);
  EXPECT_EQ(keys, (QStringList{"1", "list", "bytes", "int32", "single", "texts"}));
  EXPECT_EQ(cf->Lookup("1")->StringValue(), "number key");
  PlistRef list = cf->Lookup("list");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->At(0)->IntegerValue(), 1);
  EXPECT_EQ(list->At(1)->StringValue(), "b");
  EXPECT_EQ(cf->Lookup("bytes")->DataValue().size(), 0);
  EXPECT_FALSE(cf->Lookup("int32")->IsFloatType());
  EXPECT_EQ(cf->Lookup("single")->DoubleValue(), static_cast<double>(0.1f));
  EXPECT_TRUE(cf->Lookup("single")->IsFloatType());
  EXPECT_EQ(cf->Lookup("texts")->At(1)->StringValue(), "y");

  for (const QVariant& v :
       {QVariant(), QVariant(QColor(Qt::red)), QVariant::fromValue(QFileInfo("/tmp"))})
    EXPECT_FALSE(ValueAsCFTQR(v)) << v.typeName();
  PlistRef same = PlistValue::NewString("kept");
  // A variant that already holds a property list value hands back the same object, not a copy.
  EXPECT_EQ(ValueAsCFTQR(QVariant::fromValue(same)), same);
}

TEST_F(CoreFoundationExtensionTest, FailureInsideAListEndsItQuietlyButNotInADictionary) {
  // An invalid date makes the conversion throw. In a list that ends the result there, so 1 stays
  // and the 3 after it is lost, whereas a colour is only skipped and what follows it stays. In a
  // dictionary the exception reaches the caller.
  const QVariantList list{1, QDateTime(), 3};
  PlistRef cf = ValueAsCFTQR(list);
  ASSERT_TRUE(cf);
  ASSERT_EQ(cf->Count(), 1);
  EXPECT_EQ(cf->At(0)->IntegerValue(), 1);

  DictionaryRef d = NewDictionary();
  d->SetValue("when", QDateTime());
  EXPECT_THROW(ValueAsCFTQR(ToVariant(d)), NilObjectException);
  EXPECT_THROW(ValueAsCFTQR(QDateTime()), NilObjectException);
  EXPECT_THROW(ValueAsCFDateTQR(QDateTime()), NilObjectException);
}

TEST_F(CoreFoundationExtensionTest, DatesKeepTheirInstantWhateverTheOffset) {
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  // 03:30 on 31 March follows the hour skipped in Berlin, so its offset is already two hours and
  // the instant is 01:30 GMT. The 1969 date is -1 second from 1970, which is -978307201 from 2001.
  const QDateTime cases[] = {
      QDateTime(QDate(2024, 1, 15), QTime(12, 0), berlin),  // one hour east
      QDateTime(QDate(2024, 7, 15), QTime(12, 0), berlin),  // two hours east in summer
      QDateTime(QDate(2024, 3, 31), QTime(3, 30), berlin),  // just after the change
      QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC),
      QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), QTimeZone(-8 * 3600)),
  };
  for (const QDateTime& date : cases) {
    PlistRef cf = ValueAsCFDateTQR(date);
    // Absolute time counts from the start of 2001 in GMT, 978307200 seconds after the start of
    // 1970. The zone of the input plays no part.
    EXPECT_EQ(cf->AbsoluteTime(), date.toSecsSinceEpoch() - 978307200.0)
        << date.toString(Qt::ISODate).toStdString();
    const QDateTime back = ToOmDateTQR(cf, berlin);
    EXPECT_EQ(back.toSecsSinceEpoch(), date.toSecsSinceEpoch())
        << date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(back.timeZone(), berlin);
  }
  // The GMT reading 12:00 of 15 July is 14:00 on the Berlin clock.
  const QDateTime summer = ToOmDateTQR(PlistValue::NewDate(742737600), berlin);
  EXPECT_EQ(summer.time(), QTime(14, 0));
  // Fractions are cut to the second before, also before 2001.
  EXPECT_EQ(ToOmDateTQR(PlistValue::NewDate(10.75)).toMSecsSinceEpoch(), (978307200 + 10) * 1000LL);
  // The cut goes down and not towards zero: -0.25 becomes -1, not 0.
  EXPECT_EQ(ToOmDateTQR(PlistValue::NewDate(-0.25)).toMSecsSinceEpoch(), (978307200 - 1) * 1000LL);
  // A null date gives an invalid QDateTime, where ValueAsOmTQR() throws.
  EXPECT_FALSE(ToOmDateTQR(nullptr).isValid());
  // A date in a list comes back as a QDateTime.
  EXPECT_EQ(ValueAsOmTQR(PlistValue::NewDate(0)).typeId(), QMetaType::QDateTime);
}

TEST_F(CoreFoundationExtensionTest, ToStringRendersEachKind) {
  PlistRef dict = PlistValue::NewDictionary();
  dict->SetValue("a", PlistValue::NewInteger(1));
  const struct {
    const char* name;
    PlistRef value;
    QString expected;
  } cases[] = {
      {"data", PlistValue::NewData(QByteArray("\x0A\xFF\x00", 3)), "0A FF 00"},
      {"no data", PlistValue::NewData({}), ""},
      {"false", PlistValue::NewBoolean(false), "No"},
      {"true", PlistValue::NewBoolean(true), "Yes"},
      {"negative", PlistValue::NewInteger(-12), "-12"},
      {"large", PlistValue::NewInteger(1234567), "1234567"},
      {"real", PlistValue::NewReal(2.5), "2.5"},
      {"whole real", PlistValue::NewReal(3.0), "3"},
      {"long real", PlistValue::NewReal(1234.5678), "1234.57"},
      {"string with NUL", PlistValue::NewString(QString::fromLatin1("a\0b", 3)), "ab"},
      {"null", PlistValue::NewNull(), ""},
      {"dictionary", dict, QString::fromUtf8(PlistXml::Write(*dict))},
  };
  // A real is written with up to six significant digits, so 1234.5678 gives 1234.57 and 3.0 gives
  // 3, while the integer 1234567 keeps all seven.
  for (const auto& c : cases)
    EXPECT_EQ(ToStringTQR(c.value, "", false, false), c.expected) << c.name;

  const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC);
  const QString stamp = ToStringTQR(ValueAsCFDateTQR(when), "", false, false);
  // The text is parsed back and not compared literally, so the test pins the instant and not the
  // way the stamp is written.
  EXPECT_EQ(ExtensionDate::ParseTimeStampTQR(stamp).toSecsSinceEpoch(), when.toSecsSinceEpoch())
      << stamp.toStdString();
}

TEST_F(CoreFoundationExtensionTest, UnknownKindFallsBackToItsTypeAndCanAlert) {
  QStringList alerts;
  auto saved = AlertHandler;
  AlertHandler = [&](const QString& text) { alerts << text; };
  // The last flag puts the type name in brackets into the result. The one before it calls
  // AlertHandler and leaves the result empty.
  EXPECT_EQ(ToStringTQR(PlistValue::NewNull(), "", false, true), "[CFNull]");
  EXPECT_TRUE(alerts.isEmpty());
  EXPECT_EQ(ToStringTQR(PlistValue::NewNull(), "", true, false), "");
  // Put back before the first ASSERT, which may leave the test early: the lambda refers to the
  // local list and must not stay in the global handler.
  AlertHandler = saved;
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(
      alerts[0].startsWith("CFObjectMBS.ToStringTQR() was not able to convert an object to a "
                           "string.\n\nType: CFNull\nType ID: "));
}

}  // namespace
