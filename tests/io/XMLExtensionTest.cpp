// The typed dictionary XML: every value kind through write and read, the
// format's worked example, the reader's leniency and the key sanitiser.
#include <QDomDocument>
#include <QImage>
#include <QTimeZone>
#include <QTimer>

#include "base/RuntimeException.h"
#include "io/IoTestSupport.h"
#include "io/SmartFolderItemTQR.h"
#include "io/XMLExtension.h"

namespace {

using namespace XMLExtension;

// The helpers pass values through the writer and reader together, or stop after the writer to look
// at the element it made.
class XMLExtensionTest : public IoTest {
 protected:
  static DictionaryRef RoundTrip(const DictionaryRef& d) {
    return AsDictionaryFromXMLStringTQR(AsXMLStringTQR(d));
  }
  // The "<absent>" text tells a key that was dropped, or a document that could not be read, from a
  // key that came back with an invalid value.
  static QVariant One(const QVariant& value) {
    DictionaryRef d = NewDictionary();
    d->SetValue("v", value);
    DictionaryRef back = RoundTrip(d);
    return back && back->HasKey("v") ? back->Value("v") : QVariant(QStringLiteral("<absent>"));
  }
  // The element of one value as written.
  static QDomElement Written(const QVariant& value) {
    DictionaryRef d = NewDictionary();
    d->SetValue("v", value);
    // Static so that it outlives the call together with the element taken from it. The next call
    // replaces its content, so a result has to be used before Written is called again.
    static QDomDocument document;
    document.setContent(AsXMLStringTQR(d));
    return document.documentElement().firstChildElement();
  }
};

TEST_F(XMLExtensionTest, EveryValueKindComesBackAsTheFormatSays) {
  QImage picture(3, 2, QImage::Format_ARGB32);
  picture.fill(QColor(10, 20, 30, 200));
  // An offset of five and a half hours shows that offsets which are not whole hours survive.
  const QDateTime date(QDate(2024, 3, 5), QTime(9, 7, 3), QTimeZone(5 * 3600 + 1800));
  // Each row gives the value, the datatype attribute it is written with and what is read back.
  // Integers return as doubles, and doubles keep two decimals, so 3.14159 gives 3.14 and 0.001
  // gives 0; a single keeps its value. Values of other types are written as text where they have
  // one: the bytes survive as a string, the size comes back empty.
  const struct {
    const char* kind;
    QVariant value;
    const char* datatype;
    QVariant back;
  } rows[] = {
      {"true", true, "Boolean", true},
      {"false", false, "Boolean", false},
      {"int32", qint32(-42), "Integer", -42.0},
      {"int64", qint64(1) << 40, "Integer", double(qint64(1) << 40)},
      {"double whole", 7.0, "Double", 7.0},
      {"double", 3.14159, "Double", 3.14},
      {"double small", 0.001, "Double", 0.0},
      {"double large", 1234567.891, "Double", 1234567.89},
      {"single", 0.1f, "Single", 0.1f},
      {"colour", QColor(1, 2, 3, 4), "Color", QColor(1, 2, 3, 4)},
      {"date", date, "ISO8601TimeStampTQR", date},
      {"text", QString::fromUtf8("a&b <c> \"d\" \u00fc \U0001F600 %41\n"), "String",
       QString::fromUtf8("a&b <c> \"d\" \u00fc \U0001F600 %41\n")},
      {"control characters", QString::fromUtf8("tab\there\x01\x1f"), "String",
       QString::fromUtf8("tab\there\x01\x1f")},
      {"empty text", QString(), "String", QString()},
      {"other value", QVariant(QSize(3, 4)), "UnsupportedAsString", QString()},
      {"bytes", QByteArray("raw bytes"), "UnsupportedAsString", QString("raw bytes")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Written(row.value).attribute("datatype"), row.datatype) << row.kind;
    QVariant back = One(row.value);
    // The types are compared on their own because QVariant treats numbers of different types as
    // equal: an integer -42 would pass for the expected -42.0.
    EXPECT_EQ(back.metaType(), row.back.metaType()) << row.kind;
    // Compared as date-times, which are equal when they name the same instant.
    if (row.back.metaType() == QMetaType::fromType<QDateTime>())
      EXPECT_EQ(back.toDateTime(), date) << row.kind;
    else
      EXPECT_EQ(back, row.back) << row.kind;
  }

  // Pictures stay out of the table because the decoded image may use another pixel format; it is
  // converted before its pixels are compared.
  QVariant image = One(picture);
  ASSERT_EQ(image.metaType(), QMetaType::fromType<QImage>());
  EXPECT_EQ(image.value<QImage>().convertToFormat(QImage::Format_ARGB32), picture);
  EXPECT_EQ(Written(QPixmap::fromImage(picture)).attribute("datatype"), "PNGPicture");
}

TEST_F(XMLExtensionTest, TheWorkedExampleIsWrittenAndReadAsDocumented) {
  DictionaryRef d = NewDictionary();
  d->SetValue("enabled", true);
  d->SetValue("count", qint64(3));
  d->SetValue("user name", "Anna");
  d->SetValue("colours", QStringList{"red", "blue"});
  QDomDocument document;
  ASSERT_TRUE(document.setContent(AsXMLStringTQR(d)));
  QStringList seen;
  // A std::function because the lambda calls itself for the child elements. It records parent,
  // tag, datatype and leading text in document order, so the order of the elements is checked as
  // well.
  std::function<void(const QDomElement&, const QString&)> walk = [&](const QDomElement& e,
                                                                     const QString& parent) {
    seen << parent + " " + e.tagName() + " " + e.attribute("datatype") + " " +
                (e.firstChild().isText() ? e.firstChild().nodeValue() : "none");
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
      walk(c, e.tagName());
  };
  walk(document.documentElement(), "document");
  // The blank in "user name" is written as "_r", and array items are named by their position,
  // counted from 0.
  EXPECT_EQ(seen, (QStringList{"document root Dictionary none", "root enabled Boolean true",
                               "root count Integer 3", "root user_rname String Anna",
                               "root colours Array none", "colours array_0 String red",
                               "colours array_1 String blue"}));

  DictionaryRef back = RoundTrip(d);
  ASSERT_NE(back, nullptr);
  // Reading does not undo the key change: "user name" stays "user_rname". The order of the keys is
  // kept.
  EXPECT_EQ(back->Keys(), (QVariantList{"enabled", "count", "user_rname", "colours"}));
  EXPECT_EQ(back->Value("count"), QVariant(3.0));
  // The string list comes back as a general list, because the format records a type for each item
  // but none for the array.
  EXPECT_EQ(back->Value("colours"), QVariant(QVariantList{"red", "blue"}));
}

TEST_F(XMLExtensionTest, NestingNilsAndArraysOfEveryKind) {
  DictionaryRef inner = NewDictionary();
  // The empty value in the middle is left out when written, so four items come back as three and
  // "c" moves up one place.
  inner->SetValue("list", QVariantList{1, QVariantList{"x", 2.5}, QVariant(), "c"});
  DictionaryRef d = NewDictionary();
  d->SetValue("inner", ToVariant(inner));
  d->SetValue("nothing", QVariant());
  // A null dictionary reference is treated like an empty value and its key is dropped.
  d->SetValue("no dictionary", ToVariant(DictionaryRef()));
  // Points have no form in an array: the key survives, but its list comes back empty.
  d->SetValue("points", QVariant::fromValue(QList<QPoint>{QPoint(1, 2)}));
  d->SetValue("doubles", QVariant::fromValue(QList<double>{1.0, 2.25}));
  d->SetValue("colours", QVariant::fromValue(QList<QColor>{Qt::red}));
  DictionaryRef back = RoundTrip(d);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->HasKey("nothing"));
  // Asked for by the name it would have been written under; the original key would be missing in
  // either case.
  EXPECT_FALSE(back->HasKey("no_rdictionary"));
  DictionaryRef innerBack = DictionaryFrom(back->Value("inner"));
  ASSERT_NE(innerBack, nullptr);
  EXPECT_EQ(innerBack->Value("list"), QVariant(QVariantList{1.0, QVariantList{"x", 2.5}, "c"}));
  EXPECT_EQ(back->Value("points"), QVariant(QVariantList{}));
  EXPECT_EQ(back->Value("doubles"), QVariant(QVariantList{1.0, 2.25}));
  EXPECT_EQ(back->Value("colours"), QVariant(QVariantList{QColor(Qt::red)}));

  // An empty dictionary must come back as an empty one, not as null, which stands for text that
  // could not be read.
  DictionaryRef empty = RoundTrip(NewDictionary());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(AsXMLStringTQR(nullptr), "");
}

TEST_F(XMLExtensionTest, FilesComeBackAsReferences) {
  Write(Path("work/a.txt"), "a");
  DictionaryRef d = NewDictionary();
  // A plain file and a reference to it are written from different types, yet both come back as a
  // reference that leads to the same file.
  d->SetValue("file", QVariant::fromValue(Item("work/a.txt")));
  d->SetValue("reference", QVariant::fromValue(SmartFolderItemTQR::Create(Item("work/a.txt"))));
  DictionaryRef back = RoundTrip(d);
  for (const char* key : {"file", "reference"}) {
    QVariant value = back->Value(key);
    ASSERT_EQ(value.metaType(), QMetaType::fromType<SmartFolderItemRef>()) << key;
    EXPECT_EQ(value.value<SmartFolderItemRef>()->GetFile(), Item("work/a.txt")) << key;
  }
}

TEST_F(XMLExtensionTest, AnObjectOutsideTheTableFailsTheWrite) {
  QTimer timer;
  DictionaryRef d = NewDictionary();
  // Stored as a plain QObject pointer. Unlike the size in the table above, which is written as
  // unsupported text, an object stops the whole write.
  d->SetValue("timer", QVariant::fromValue(static_cast<QObject*>(&timer)));
  try {
    AsXMLStringTQR(d);
    ADD_FAILURE();
  } catch (const RuntimeException& e) {
    EXPECT_EQ(e.Message(), "UnsupportedObjectAsString in ToXMLStringTQR_ProcessDataType");
    EXPECT_EQ(e.ErrorNumber(), 13371337);
  }
}

TEST_F(XMLExtensionTest, TheReaderTakesWhatItIsGiven) {
  // The root's name and its Array datatype are ignored: the result is a dictionary all the same.
  // Comments and loose text between the elements are skipped, and datatype names match in any
  // case.
  const QString text =
      "<anything datatype=\"Array\"><!-- note -->text"
      "<b1 datatype=\"boolean\"/><b2 datatype=\"BOOLEAN\">yes</b2><b3 datatype=\"Boolean\">0</b3>"
      "<b4 datatype=\"Boolean\">FALSE</b4><d datatype=\"DOUBLE\">&amp;h10</d>"
      "<c datatype=\"Color\">red</c><raw>abc%20d</raw><s datatype=\"String\"><x/>y</s>"
      "<n datatype=\"Nil\">1</n><when datatype=\"SQLDateTime\">2024-03-05 09:07:03</when>"
      "<bad datatype=\"GMTTimeStampTQR\">soon</bad><ref datatype=\"SmartFolderItemTQR\"/>"
      "<arr datatype=\"Array\"><array_2 datatype=\"String\">two</array_2>"
      "<array_10 datatype=\"String\">ten</array_10><array_1 datatype=\"String\">one</array_1></arr>"
      "<pic datatype=\"Picture\">junk</pic><dup>first</dup><dup>second</dup></anything>";
  DictionaryRef d = AsDictionaryFromXMLStringTQR("  \n" + text + "\n ");
  ASSERT_NE(d, nullptr);
  // An element without text is false, as are "0" and "FALSE"; "yes" is true.
  EXPECT_EQ(d->Value("b1"), QVariant(false));
  EXPECT_EQ(d->Value("b2"), QVariant(true));
  EXPECT_EQ(d->Value("b3"), QVariant(false));
  EXPECT_EQ(d->Value("b4"), QVariant(false));
  // The &h prefix marks a hexadecimal number, so &h10 is 16.
  EXPECT_EQ(d->Value("d"), QVariant(16.0));
  // A colour without a prefix becomes transparent black here instead of an error.
  EXPECT_EQ(d->Value("c"), QVariant(QColor::fromRgba(0)));
  // Without a datatype the text is taken as it stands, with its %20 left encoded.
  EXPECT_EQ(d->Value("raw"), QVariant("abc%20d"));
  // Only text that comes first in the element is read; here a child element precedes the "y".
  EXPECT_EQ(d->Value("s"), QVariant(""));
  // A Nil element keeps its key and ignores its text, whereas the writer leaves such keys out.
  EXPECT_TRUE(d->HasKey("n"));
  EXPECT_FALSE(d->Value("n").isValid());
  EXPECT_EQ(d->Value("when").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
  EXPECT_FALSE(d->Value("bad").isValid());
  EXPECT_FALSE(d->Value("ref").isValid());
  // Items are ordered by the number in their names, not by document order. Compared as text,
  // array_10 would come before array_2.
  EXPECT_EQ(d->Value("arr"), QVariant(QVariantList{"one", "two", "ten"}));
  EXPECT_FALSE(d->Value("pic").isValid());
  EXPECT_EQ(d->Value("dup"), QVariant("second"));
  // The count shows that the unreadable date, reference and picture kept their keys with invalid
  // values, and that the repeated "dup" counts once.
  EXPECT_EQ(d->KeyCount(), 15);

  EXPECT_EQ(AsDictionaryFromXMLStringTQR(" \n\t"), nullptr);
  EXPECT_EQ(AsDictionaryFromXMLStringTQR("<root><a></root>"), nullptr);
  // Malformed text gives null and a line in the debug log, never a message box.
  EXPECT_TRUE(Box->Shown().isEmpty());
  EXPECT_TRUE(DebugLines().last().contains("The string could not be parsed as XML."));
}

TEST_F(XMLExtensionTest, KeysAreSanitisedAsDocumented) {
  // Blanks around the key go first, and what is left empty becomes "_". Inner blanks become "_r",
  // and a leading digit or minus sign gets "_" in front, so "12 34" ends as "_12_r34". A tab
  // inside the key is left alone.
  const std::pair<QString, QString> rows[] = {
      {"", "_"},
      {"   ", "_"},
      {"user name", "user_rname"},
      {"  a b  ", "a_rb"},
      {"2024", "_2024"},
      {"-5", "_-5"},
      {"3rd", "_3rd"},
      {"12 34", "_12_r34"},
      {"array_3", "array_3"},
      {"tab\tkey", "tab\tkey"},
      {QString::fromUtf8("\u00e9t\u00e9"), QString::fromUtf8("\u00e9t\u00e9")},
  };
  for (const auto& [key, name] : rows) EXPECT_EQ(SanitizeXMLKeyTQR(key), name) << key.toStdString();

  // A key that is a number is turned into text before it is sanitised, and comes back as that
  // text.
  DictionaryRef numeric = NewDictionary();
  numeric->SetValue(5, "five");
  EXPECT_EQ(RoundTrip(numeric)->Keys(), QVariantList{"_5"});
}

// The sanitiser passes control characters and broken surrogates through;
// XML cannot name an element with them, so the write fails instead of
// producing a document no reader accepts.
TEST_F(XMLExtensionTest, KeysXmlCannotHoldFailTheWriteCleanly) {
  // The characters are appended as QChar because a zero inside a literal would end the string
  // early. The last two keys hold markup characters, which must be refused as well instead of
  // being escaped.
  const QString keys[] = {
      "tab\tkey",
      "line\nbreak",
      QString("bell") + QChar(7),
      QString("nul") + QChar(0),
      QString("lone") + QChar(0xD800),
      QString(QChar(0xDC00)) + "x",
      "a<b",
      "a&b",
  };
  for (const QString& key : keys) {
    DictionaryRef d = NewDictionary();
    d->SetValue(key, "v");
    EXPECT_THROW(AsXMLStringTQR(d), InvalidArgumentException) << key.toStdString();
  }
}

TEST_F(XMLExtensionTest, SetStringEncodesOnlyWhenAsked) {
  QDomDocument document;
  // SetString appends to this node, so the calls below build up one document, checked as a whole.
  QDomNode root = document.appendChild(document.createElement("r"));
  SetString(root, "enc", QString::fromUtf8("a b/\u00e9"), true);
  SetString(root, "plain", QString::fromUtf8("a <b>/\u00e9"), false);
  SetString(root, "empty", QString(), true);
  // The -1 turns off indentation and line breaks, so the text can be compared exactly. Unencoded
  // text only gets the escapes XML needs: "<" is replaced, ">" stays.
  EXPECT_EQ(document.toString(-1),
            QString::fromUtf8("<r><enc>a%20b%2F%C3%A9</enc><plain>a &lt;b>/\u00e9</plain>"
                              "<empty></empty></r>"));
  // Even an empty string gets a text node, which is why the element is written with separate start
  // and end tags.
  EXPECT_TRUE(root.lastChild().firstChild().isText());
  EXPECT_THROW(SetString(root, "bad", QString("x") + QChar(1), false), InvalidArgumentException);
  // SetString does not sanitise names: one that starts with a digit is refused, not given an
  // underscore.
  EXPECT_THROW(SetString(root, "1st", QString("x"), false), InvalidArgumentException);
  QDomNode orphan;
  EXPECT_THROW(SetString(orphan, "x", QString("y"), true), NilObjectException);
}

}  // namespace
