/*
 * Checks the reading and writing of XML property lists both against each other and against fixed
 * texts. One tree of difficult values is written and read back, parsed by Qt's own DOM parser, and
 * cut in half to serve as a broken file. Other tests pin the exact layout, the loose forms a
 * person may type, and the inputs that must fail with a message. Times are seconds from 2001-01-01
 * GMT. An impossible date inside a container drops only that value, while one that is the whole
 * document fails the read.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <cmath>

#include "base/RuntimeException.h"
#include "platform/preferences/PlistXml.h"

namespace {

// Built from single code units because a plain literal would end at the zero unit, and unpaired
// surrogates cannot be written as valid text.
QString Units(std::initializer_list<char16_t> units) {
  QString s;
  for (char16_t u : units) s += QChar(u);
  return s;
}

// Every kind a file holds, with the texts and numbers that strain the format.
PlistRef Everything() {
  PlistRef root = PlistValue::NewDictionary();
  root->SetValue("plain", PlistValue::NewString("Résolution 2560×1440 — ok"));
  root->SetValue("markup", PlistValue::NewString("<a href=\"x\">&amp;</a> ]]> '"));
  // An XML parser turns a raw carriage return, alone or before a line feed, into a line feed.
  // These survive only if the writer emits each one as a character reference.
  root->SetValue("line ends", PlistValue::NewString("cr\r crlf\r\n lf\n tab\t"));
  // XML 1.0 cannot hold these control characters even as references, so the string needs the
  // escaped form. The backslash beside them must then be doubled, or the reader would take it for
  // the start of an escape.
  root->SetValue("controls", PlistValue::NewString(Units({u'a', 0x0, 0x1, 0x1F, u'\\', u'b'})));
  // Looks like an escape but is plain text. Nothing in it needs escaping, so it must be written
  // unchanged and not decoded on reading.
  root->SetValue("backslash only", PlistValue::NewString("C:\\path\\u0041"));
  root->SetValue("lone surrogates", PlistValue::NewString(Units({0xD800, u'x', 0xDC00, 0xFFFF})));
  root->SetValue("emoji", PlistValue::NewString(QString::fromUtf8("\xF0\x9F\x96\xA5")));
  // Whitespace alone is still a value here, unlike the whitespace between elements.
  root->SetValue("spaces", PlistValue::NewString("  \n  "));
  root->SetValue("", PlistValue::NewString(""));
  root->SetValue(Units({u'k', 0x7, u'\\'}), PlistValue::NewBoolean(true));
  root->SetValue("Case", PlistValue::NewBoolean(false));
  root->SetValue("case", PlistValue::NewInteger(0));
  // Its magnitude, 9223372036854775808, is one more than qint64 can hold, so digits cannot be
  // parsed as a positive qint64 and negated afterwards.
  root->SetValue("min", PlistValue::NewInteger(std::numeric_limits<qint64>::min()));
  root->SetValue("max", PlistValue::NewInteger(std::numeric_limits<qint64>::max()));
  PlistRef reals = PlistValue::NewArray();
  // The order matters: the round-trip test reads index 0 for the kind and index 1 for the sign of
  // zero. The NaN also requires Equals to treat two NaNs as the same, which == does not.
  for (double d : {0.1, -0.0, 1e300, -2.5e-308, 3.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
    reals->Append(PlistValue::NewReal(d));
  // Must stay last, since the round-trip test finds it at Count() - 1.
  reals->Append(PlistValue::NewFloat32(0.1f));
  root->SetValue("reals", reals);
  PlistRef dates = PlistValue::NewArray();
  // Covers both sides of the 2001 epoch, fractions, and the far ends of four-digit years:
  // -63113904000 is the start of year 1, and 2.5e11 falls near year 9923.
  for (double t : {0.0, -978307200.0, 726926400.25, -0.5, -63113904000.0, 2.5e11})
    dates->Append(PlistValue::NewDate(t));
  root->SetValue("dates", dates);
  // The length is given because the bytes contain zeros; without it the array would stop at the
  // first one and be empty.
  root->SetValue("data", PlistValue::NewData(QByteArray("\x00\x01\xFF\x00", 4)));
  root->SetValue("no data", PlistValue::NewData({}));
  PlistRef nested = PlistValue::NewArray();
  nested->Append(PlistValue::NewDictionary());
  nested->Append(PlistValue::NewArray());
  PlistRef inner = PlistValue::NewDictionary();
  inner->SetValue("list", nested);
  nested->Append(PlistValue::NewString("after"));
  root->SetValue("nested", inner);
  return root;
}

TEST(PlistXmlTest, EverythingWrittenReadsBackTheSame) {
  PlistRef root = Everything();
  const QByteArray xml = PlistXml::Write(*root);
  QString error;
  PlistRef back = PlistXml::Read(xml, &error);
  ASSERT_TRUE(back) << error.toStdString() << "\n" << xml.toStdString();
  EXPECT_TRUE(back->Equals(*root)) << xml.toStdString();
  // The float keeps its exact value: the nearest float to 0.1, not 0.1.
  PlistRef reals = back->Lookup("reals");
  EXPECT_EQ(reals->At(reals->Count() - 1)->DoubleValue(), static_cast<double>(0.1f));
  EXPECT_TRUE(reals->At(0)->IsFloatType());
  // The largest qint64 must stay an integer, as a double cannot hold it exactly.
  EXPECT_FALSE(back->Lookup("max")->IsFloatType());
  // Compared by sign bit because -0.0 == 0.0, so an equality check would miss a lost minus.
  EXPECT_TRUE(std::signbit(reals->At(1)->DoubleValue()));
}

TEST(PlistXmlTest, OutputIsWellFormedXmlAndEscapesOnlyWhereNeeded) {
  PlistRef root = Everything();
  const QByteArray xml = PlistXml::Write(*root);
  // A second, independent parser: a round trip alone would also pass if writer and reader shared
  // the same mistake.
  QDomDocument dom;
  ASSERT_TRUE(dom.setContent(xml)) << xml.toStdString();
  EXPECT_EQ(dom.documentElement().tagName(), "plist");
  EXPECT_TRUE(xml.contains("<string>C:\\path\\u0041</string>"));
  EXPECT_TRUE(xml.contains("<string escape=\"unicode\">a\\u0000\\u0001\\u001f\\\\b</string>"));
  EXPECT_TRUE(xml.contains("cr&#13; crlf&#13;\n lf"));
}

TEST(PlistXmlTest, SmallDictionaryHasTheStandardLayout) {
  PlistRef root = PlistValue::NewDictionary();
  root->SetValue("ShowUnsafe", PlistValue::NewBoolean(true));
  PlistRef list = PlistValue::NewArray();
  list->Append(PlistValue::NewInteger(-3));
  list->Append(PlistValue::NewDate(0));
  root->SetValue("List", list);
  root->SetValue("Empty", PlistValue::NewDictionary());
  root->SetValue("Bytes", PlistValue::NewData("hi"));
  // Compares every byte. Entries keep the order they were set in, the root's children are indented
  // by one tab, an empty container is a single tag, and the bytes of "hi" become aGk=.
  EXPECT_EQ(PlistXml::Write(*root),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>ShowUnsafe</key>\n"
            "\t<true/>\n"
            "\t<key>List</key>\n"
            "\t<array>\n"
            "\t\t<integer>-3</integer>\n"
            "\t\t<date>2001-01-01T00:00:00Z</date>\n"
            "\t</array>\n"
            "\t<key>Empty</key>\n"
            "\t<dict/>\n"
            "\t<key>Bytes</key>\n"
            "\t<data>aGk=</data>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST(PlistXmlTest, ReadsHandWrittenForms) {
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<!-- written by hand -->\n"
      "<plist version=\"1.0\"><dict>\n"
      "  <key>hex</key> <integer> 0x1F </integer>\n"
      "  <key>neg</key><integer>-0x10</integer>\n"
      "  <key>inf</key><real>+infinity</real>\n"
      "  <key>cdata</key><string><![CDATA[<raw> & ]]>x</string>\n"
      "  <!-- between entries -->\n"
      "  <key>empty</key><string/>\n"
      "  <key>wrapped</key><data>\n\taGVs\n\tbG8=\n\t</data>\n"
      "  <key>date</key><date>2024-01-15T12:00:00Z</date>\n"
      "  <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>\n"
      "</dict></plist>";
  QString error;
  PlistRef root = PlistXml::Read(xml, &error);
  ASSERT_TRUE(root) << error.toStdString();
  EXPECT_EQ(root->Lookup("hex")->IntegerValue(), 31);
  EXPECT_EQ(root->Lookup("neg")->IntegerValue(), -16);
  EXPECT_TRUE(std::isinf(root->Lookup("inf")->DoubleValue()));
  // The CDATA section and the text after it join into one string, with the markup inside taken
  // literally.
  EXPECT_EQ(root->Lookup("cdata")->StringValue(), "<raw> & x");
  EXPECT_EQ(root->Lookup("empty")->StringValue(), "");
  // Line breaks and tabs inside the base64 are skipped: aGVs gives "hel" and bG8= gives "lo".
  EXPECT_EQ(root->Lookup("wrapped")->DataValue(), "hello");
  // The Unix time of that noon less the Unix time of 2001-01-01, which is 727012800.
  EXPECT_EQ(root->Lookup("date")->AbsoluteTime(), 1705320000.0 - 978307200.0);
  EXPECT_EQ(root->Lookup("dup")->IntegerValue(), 2);
  // Nine entries are written but "dup" counts once, its later value replacing the earlier.
  EXPECT_EQ(root->Count(), 8);
  // A bare value without the plist element is read too.
  PlistRef bare = PlistXml::Read("<array><true/></array>");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->At(0)->BooleanValue());
}

TEST(PlistXmlTest, RefusesMalformedDocuments) {
  const QByteArray good = PlistXml::Write(*Everything());
  // Each case breaks one rule. The overflowing integer is 2^63, one past the largest qint64. The
  // declared entity is legal XML that would expand to fifty letters, yet it is refused. The date
  // of 29 February 2023 stands alone, with no container to be left out of, so the whole read
  // fails.
  const struct {
    const char* name;
    QByteArray xml;
  } cases[] = {
      {"empty", ""},
      {"not xml", "hello"},
      {"truncated", good.left(good.size() / 2)},
      {"no value", "<plist version=\"1.0\"></plist>"},
      {"two values", "<plist><dict/><dict/></plist>"},
      {"unknown element", "<plist><dict><key>a</key><set/></dict></plist>"},
      {"key without value", "<plist><dict><key>a</key></dict></plist>"},
      {"value without key", "<plist><dict><true/></dict></plist>"},
      {"text in a dict", "<plist><dict>x<key>a</key><true/></dict></plist>"},
      {"element in a string", "<plist><string>a<b/></string></plist>"},
      {"content in true", "<plist><true>yes</true></plist>"},
      {"integer overflow", "<plist><integer>9223372036854775808</integer></plist>"},
      {"integer text", "<plist><integer>12abc</integer></plist>"},
      {"real text", "<plist><real>one</real></plist>"},
      {"bad base64", "<plist><data>a*b=</data></plist>"},
      {"no such day", "<plist><date>2023-02-29T00:00:00Z</date></plist>"},
      {"bad date", "<plist><date>yesterday</date></plist>"},
      {"bad escape", "<plist><string escape=\"unicode\">\\q</string></plist>"},
      {"short escape", "<plist><string escape=\"unicode\">\\u12</string></plist>"},
      {"control character reference", "<plist><string>&#1;</string></plist>"},
      {"undeclared entity", "<plist><string>&nbsp;</string></plist>"},
      {"declared entity",
       "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
       "<plist><string>&b;</string></plist>"},
      {"too deep", QByteArray("<plist>") + QByteArray("<array>").repeated(5000)},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(PlistXml::Read(c.xml, &error)) << c.name;
    // A refusal must also explain itself, so an empty message fails the case.
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }
}

TEST(PlistXmlTest, NestingWithinTheLimitIsRead) {
  // Every array is closed here, so depth is the only thing that could cause a refusal.
  QByteArray xml = "<plist>" + QByteArray("<array>").repeated(200) + "<true/>" +
                   QByteArray("</array>").repeated(200) + "</plist>";
  EXPECT_TRUE(PlistXml::Read(xml));
}

TEST(PlistXmlTest, KindsNoFileHoldsAreRefused) {
  for (const PlistRef& odd : {PlistValue::NewNull(), PlistValue::NewUrl(QUrl("file:///tmp")),
                              PlistValue::NewUuid(QUuid::createUuid())}) {
    // The odd value follows a valid one inside an array, so both the check and the writer have to
    // look into containers, and a single bad item refuses the whole tree.
    PlistRef root = PlistValue::NewArray();
    root->Append(PlistValue::NewInteger(1));
    root->Append(odd);
    EXPECT_FALSE(root->IsPropertyList());
    EXPECT_THROW(PlistXml::Write(*root), UnsupportedOperationException)
        << odd->TypeDescription().toStdString();
  }
}

TEST(PlistXmlTest, DateTextsAreGmtCalendarReadings) {
  // Each pair is checked in both directions. For -0.5 the whole seconds must round down, giving
  // 23:59:59 plus .5 on the day before, not towards zero. The three dates around 29 February 2024
  // test the leap day.
  const struct {
    double time;
    const char* text;
  } cases[] = {
      {0, "2001-01-01T00:00:00Z"},         {-978307200, "1970-01-01T00:00:00Z"},
      {731332800, "2024-03-05T12:00:00Z"}, {730900800 - 86400, "2024-02-28T12:00:00Z"},
      {730900800, "2024-02-29T12:00:00Z"}, {-0.5, "2000-12-31T23:59:59.5Z"},
      {0.25, "2001-01-01T00:00:00.25Z"},   {-63113904000.0, "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlistXml::DateText(c.time), c.text) << c.time;
    // Starts at a value no case uses, so a parse that succeeds without storing a result cannot
    // pass for time 0.
    double back = 1;
    ASSERT_TRUE(PlistXml::ParseDateText(c.text, &back)) << c.text;
    EXPECT_EQ(back, c.time) << c.text;
  }
  double t = 0;
  EXPECT_TRUE(PlistXml::ParseDateText("2024-03-05T12:00:00", &t));  // the zone letter is optional
  EXPECT_EQ(t, 731332800);
  // In turn: month 13, hour 24, a space instead of T, missing seconds, and an offset other than Z.
  for (const char* bad : {"2024-13-01T00:00:00Z", "2024-03-05T24:00:00Z", "2024-03-05 12:00:00Z",
                          "2024-03-05T12:00Z", "2024-03-05T12:00:00+01:00"})
    EXPECT_FALSE(PlistXml::ParseDateText(bad, &t)) << bad;
}

// Years whose seconds overflowed the calendar arithmetic were read as other
// dates, or failed the whole file: they are refused as values only.
TEST(PlistXmlTest, DatesBeyondTheRangeAreLeftOutOfTheirContainer) {
  // The first three lie more than 1.8e19 seconds away, past the 9.2e18 a qint64 can count. Year
  // 5000000000 is about 1.6e17 seconds, which fits but exceeds the 1e17 limit. The last is a day
  // that does not exist, reported the same way.
  for (const char* text :
       {"584554049253-01-01T00:00:00Z", "999999999999-12-31T23:59:59Z",
        "-999999999999-01-01T00:00:00Z", "5000000000-01-01T00:00:00Z", "2023-02-29T00:00:00Z"}) {
    SCOPED_TRACE(text);
    double t = 0;
    EXPECT_EQ(PlistXml::ReadDateText(text, &t), PlistXml::DateReading::OutOfRange);
    // The same date stands once under a key and once in an array, hence two entries in leftOut.
    // The key "When" goes with its value, and the integer moves up to index 0.
    const QByteArray xml = QByteArray("<plist><dict><key>Kept</key><true/><key>When</key><date>") +
                           text + "</date><key>List</key><array><date>" + text +
                           "</date><integer>1</integer></array></dict></plist>";
    QString error;
    QStringList leftOut;
    const PlistRef root = PlistXml::Read(xml, &error, &leftOut);
    ASSERT_TRUE(root) << error.toStdString();
    EXPECT_TRUE(root->Lookup("Kept")->BooleanValue());
    EXPECT_FALSE(root->Lookup("When"));
    ASSERT_EQ(root->Lookup("List")->Count(), 1);
    EXPECT_EQ(root->Lookup("List")->At(0)->IntegerValue(), 1);
    EXPECT_EQ(leftOut.size(), 2);
  }
  // The writer's range and the reader's are one.
  for (const double time : {1e17, -1e17}) {
    // The limit of 1e17 itself is allowed on both sides of zero. Doubles are 16 seconds apart at
    // that size, but 1e17 is exactly representable, so equality can be demanded.
    double back = 0;
    ASSERT_TRUE(PlistXml::ParseDateText(PlistXml::DateText(time), &back)) << time;
    EXPECT_EQ(back, time);
  }
  EXPECT_THROW(PlistXml::DateText(1.000001e17), UnsupportedOperationException);
}

}  // namespace
