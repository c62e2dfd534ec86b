// The XML reply reader: getters and their defaults, the path forms, the
// factories' reports, and documents that must never reach outside.
#include <QCoreApplication>
#include <QTcpServer>
#include <QTimeZone>

#include "base/RuntimeException.h"
#include "io/IoTestSupport.h"
#include "io/XMLData.h"

namespace {

// Most tests read the one feed document below. Every Feed() call parses it afresh, so no test
// depends on what another did with its reader.
class XMLDataTest : public IoTest {
 protected:
  // The text is escaped twice on purpose: "&amp;amp;" leaves the XML parser as "&amp;", which only
  // the HTML getter turns into "&". In the same way "&amp;h80FF0000" reaches the colour getter as
  // "&h80FF0000". The closing false sends a parse failure to the debug log instead of a message
  // box.
  static XMLData Feed() {
    return XMLData::CreateFromString(
        "<feed version=\"2\" empty=\"\">"
        "<name>Lumetra</name><blank/><price>12.9</price><minus>-3.7</minus><word>abc</word>"
        "<flag>off</flag><on>yes</on><url>a%20b%2Fc%C3%BC</url><html>Fish &amp;amp; Chips "
        "&amp;#8364;&amp;#x41;</html>"
        "<mixed>first<b>bold</b>second</mixed><cdata><![CDATA[<raw>]]></cdata>"
        "<color>&amp;h80FF0000</color><rgb>&amp;c00FF00</rgb><badcolor>red</badcolor>"
        "<date>86400.5</date><nodate>soon</nodate>"
        "<list><item>a%20b</item><ITEM/><other>x</other><item>c</item></list>"
        "<item id=\"1\">one</item><item id=\"2\">two</item><item id=\"3\"/>"
        "<group><entry kind=\"k\">deep</entry></group>"
        "</feed>",
        false);
  }
};

// Defaults are chosen to differ from the values expected of found elements, so a getter that falls
// back by mistake fails the check.
TEST_F(XMLDataTest, GettersReadFoundValuesAndReturnDefaultsOtherwise) {
  const XMLData feed = Feed();
  ASSERT_TRUE(feed.Exists());
  EXPECT_EQ(feed.GetElementName(), "feed");
  EXPECT_EQ(feed.GetRawString("name", "-"), "Lumetra");
  EXPECT_EQ(feed.GetRawString("missing", "-"), "-");
  EXPECT_EQ(feed.GetRawString("group/entry", "-"), "deep");
  EXPECT_EQ(feed.GetRawString("group/entry/@kind", "-"), "k");
  EXPECT_EQ(feed.GetRawString("@version", "-"), "2");
  // Only the text before the first child element counts: neither "bold" nor "second" is joined on.
  EXPECT_EQ(feed.GetRawString("mixed", "-"), "first");
  EXPECT_EQ(feed.GetRawString("cdata", "-"), "<raw>");
  // Fractions are cut toward zero, so 12.9 gives 12 and -3.7 gives -3, not -4.
  EXPECT_EQ(feed.GetInteger("price", 7), 12);
  EXPECT_EQ(feed.GetInteger("minus", 7), -3);
  // The default stands in for a missing element only. Text that is found but is no number reads as
  // 0.
  EXPECT_EQ(feed.GetInteger("word", 7), 0);
  EXPECT_EQ(feed.GetInteger("missing", 7), 7);
  EXPECT_DOUBLE_EQ(feed.GetDouble("price", 1.5), 12.9);
  EXPECT_DOUBLE_EQ(feed.GetDouble("missing", 1.5), 1.5);
  EXPECT_FALSE(feed.GetBoolean("flag", true));
  EXPECT_TRUE(feed.GetBoolean("on", false));
  EXPECT_TRUE(feed.GetBoolean("missing", true));
  // %C3%BC is one character in two UTF-8 bytes, so the bytes must be joined before they are
  // decoded. Both values of the last argument give the same result here.
  EXPECT_EQ(feed.GetURLDecodedString("url", "-", false), QString::fromUtf8("a b/c\u00fc"));
  EXPECT_EQ(feed.GetURLDecodedString("url", "-", true), QString::fromUtf8("a b/c\u00fc"));
  // A default is handed back as it was passed, without decoding its %20.
  EXPECT_EQ(feed.GetURLDecodedString("missing", "a%20b", false), "a%20b");
  EXPECT_EQ(feed.GetHTMLDecodedString("html", "-"), QString::fromUtf8("Fish & Chips \u20acA"));
  // The &h form puts alpha first: 80 is alpha 128, then FF, 00, 00 are red, green and blue.
  EXPECT_EQ(feed.GetColor("color", Qt::blue), QColor(255, 0, 0, 128));
  // Six digits after &c carry no alpha, and the colour is opaque.
  EXPECT_EQ(feed.GetColor("rgb", Qt::blue), QColor(0, 255, 0));
  // Text without a known prefix gives the default here, although ColorFromText throws for such
  // text.
  EXPECT_EQ(feed.GetColor("badcolor", Qt::blue), QColor(Qt::blue));
  // The text counts seconds since the epoch, with fractions: 86400.5 becomes 86400500
  // milliseconds.
  EXPECT_EQ(feed.GetDate("date", {}).toMSecsSinceEpoch(), 86400500);
  EXPECT_EQ(feed.GetDate("date", {}).timeSpec(), Qt::LocalTime);
  // As with integers, unreadable text counts as 0 and gives the epoch, not the invalid default
  // that was passed.
  EXPECT_EQ(feed.GetDate("nodate", {}).toMSecsSinceEpoch(), 0);
  const QDateTime fallback(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
  EXPECT_EQ(feed.GetDate("missing", fallback), fallback);
}

TEST_F(XMLDataTest, EmptyElementsAndEmptyAttributesAreTellApart) {
  const XMLData feed = Feed();
  // An element without content is absent to the value getters...
  EXPECT_EQ(feed.GetRawString("blank", "-"), "-");
  // HasValue asks whether the path matches something, so it says true for an element whose text
  // getter still returns the default.
  EXPECT_TRUE(feed.HasValue("blank"));
  EXPECT_TRUE(feed.GetRawStrings("blank").isEmpty());
  // ...while an empty attribute is a found, empty value.
  EXPECT_EQ(feed.GetRawString("@empty", "-"), "");
  // The empty text is converted like any other, giving 0 and false, and the defaults 9 and true
  // stay unused.
  EXPECT_EQ(feed.GetInteger("@empty", 9), 0);
  EXPECT_FALSE(feed.GetBoolean("@empty", true));
  // GetAttribute differs from the "@empty" path above: it returns its default for an empty
  // attribute too.
  EXPECT_EQ(feed.GetAttribute("empty", "-"), "-");
  EXPECT_EQ(feed.GetAttribute("version", "-"), "2");
  EXPECT_FALSE(feed.HasValue("missing"));
}

TEST_F(XMLDataTest, ListsKeepMatchOrderAndArraysKeepEmptyItems) {
  const XMLData feed = Feed();
  // The third item has no text and is left out, while its id still appears in the next list. The
  // items inside "list" do not match, because a path starts at the reader's own children.
  EXPECT_EQ(feed.GetRawStrings("item"), (QStringList{"one", "two"}));
  EXPECT_EQ(feed.GetRawStrings("item/@id"), (QStringList{"1", "2", "3"}));
  // Names match regardless of case, so ITEM counts and keeps its place as an empty string; "other"
  // is skipped. Dropping the empty one would shift the positions of those after it.
  EXPECT_EQ(feed.GetArray("list", "item", false, false), (QStringList{"a%20b", "", "c"}));
  // The third argument turns on URL decoding of each item.
  EXPECT_EQ(feed.GetArray("list", "item", true, false), (QStringList{"a b", "", "c"}));
  EXPECT_TRUE(feed.GetArray("missing", "item", false, false).isEmpty());
}

TEST_F(XMLDataTest, NodesAndSubReadersShareTheDocument) {
  // Declared outside the block so that it outlives the feed reader it is taken from.
  XMLData group;
  {
    const XMLData feed = Feed();
    // An empty path means the reader's own node, and two calls must give the same one.
    EXPECT_EQ(feed.GetNode(""), feed.GetNode(""));
    EXPECT_EQ(feed.GetNode("").nodeName(), "feed");
    EXPECT_TRUE(feed.GetNode("missing").isNull());
    group = feed.GetXMLData("group");
    EXPECT_FALSE(feed.GetXMLData("missing").Exists());
    EXPECT_EQ(XMLData(feed.GetNode("group/entry")).GetAttribute("kind", "-"), "k");
  }
  // The reader made from a node keeps the document alive.
  EXPECT_EQ(group.GetRawString("entry", "-"), "deep");
  EXPECT_EQ(group.ToString(), "<group><entry kind=\"k\">deep</entry></group>");
}

TEST_F(XMLDataTest, AReaderOverNoNodeGivesDefaultsEverywhere) {
  const XMLData none;
  EXPECT_FALSE(none.Exists());
  EXPECT_EQ(none.GetRawString("a", "-"), "-");
  // The empty path names the reader's own node, so without a node even that finds nothing.
  EXPECT_FALSE(none.HasValue(""));
  EXPECT_TRUE(none.GetNode("").isNull());
  EXPECT_FALSE(none.GetXMLData("").Exists());
  EXPECT_EQ(none.GetAttribute("a", "-"), "-");
  EXPECT_EQ(none.GetElementName(), "");
  EXPECT_EQ(none.ToString(), "");
  EXPECT_TRUE(none.GetRawStrings("a").isEmpty());
  EXPECT_TRUE(none.GetArray("", "a", true, true).isEmpty());
}

TEST_F(XMLDataTest, PathsOutsideTheSupportedFormsAreRefusedClearly) {
  // The feed does hold a "name" element, so "//name" or "./name" would match in full XPath. The
  // refusal therefore depends on the form of the path, not on an empty result.
  const XMLData feed = Feed();
  for (const char* path : {"//name", "/feed", "name[1]", "*", "..", "./name", "@a/b", "a//b",
                           "name/", "count(item)", "a b"}) {
    // Caught by hand instead of with EXPECT_THROW because the message must quote the refused path.
    try {
      feed.GetRawString(path, "-");
      ADD_FAILURE() << path << " was accepted";
    } catch (const InvalidArgumentException& e) {
      EXPECT_TRUE(e.Message().contains(QString("\"%1\" is not supported").arg(path)))
          << e.Message().toStdString();
    }
  }
}

TEST_F(XMLDataTest, UnparsableTextIsReportedAsTheCallerAsks) {
  // Empty text gives a reader without a node but is no error: even with reporting to the user
  // switched on, neither box nor log gets a line.
  EXPECT_FALSE(XMLData::CreateFromString("", true).Exists());
  EXPECT_TRUE(Box->Shown().isEmpty());
  EXPECT_TRUE(DebugLines().isEmpty());

  const QString message =
      "The string could not be parsed as XML.\n\nDefaults will be used if applicable.\n\n"
      "Error Code: 3";
  // With true the failure goes to the message box, with false to the debug log. The counts below
  // cover both calls, so a failure reported in both places would show up.
  EXPECT_FALSE(XMLData::CreateFromString("<feed><a></feed>", true).Exists());
  EXPECT_EQ(Box->Shown(), QStringList{message});
  EXPECT_FALSE(XMLData::CreateFromString("not xml", false).Exists());
  EXPECT_EQ(DebugLines().size(), 1);
  EXPECT_TRUE(DebugLines()[0].contains("The string could not be parsed as XML.\n\nDefaults"))
      << DebugLines()[0].toStdString();
  EXPECT_EQ(Box->Shown().size(), 1);
}

TEST_F(XMLDataTest, FilesAreReadOrReportedWithTheirName) {
  // No file and a missing file are both silent; only a file that exists and cannot be parsed is
  // worth a message.
  EXPECT_FALSE(XMLData::CreateFromFile(FolderItem(), true).Exists());
  EXPECT_FALSE(XMLData::CreateFromFile(Item("work/none.xml"), true).Exists());
  EXPECT_TRUE(Box->Shown().isEmpty());

  // The file starts with a UTF-8 byte order mark, which must not get in the way of the XML
  // declaration after it.
  Write(Path("work/good.xml"), "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<r><v>\xc3\xbc</v></r>");
  XMLData good = XMLData::CreateFromFile(Item("work/good.xml"), false);
  EXPECT_EQ(good.GetElementName(), "r");
  EXPECT_EQ(good.GetRawString("v", "-"), QString::fromUtf8("\u00fc"));

  Write(Path("work/bad.xml"), "<r><v></r>");
  EXPECT_FALSE(XMLData::CreateFromFile(Item("work/bad.xml"), true).Exists());
  // The message names the file without its folder, and its error code follows the colon without a
  // blank, unlike the message for strings.
  EXPECT_EQ(Box->Shown(),
            QStringList{"The file \"bad.xml\" could not be read.\n\nThe current user may not have "
                        "permissions to read this file, or the XML syntax could be invalid. "
                        "Defaults will be used if applicable.\n\nError Code:3"});
}

// A document type declaration is never read: neither internal entities
// (expansion bombs) nor external ones (files, addresses).
TEST_F(XMLDataTest, DocumentTypesAndTheirEntitiesAreNeverResolved) {
  // Port 0 lets the system pick a free port. A reader that fetched one of the addresses below
  // would leave a connection waiting here.
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
  Write(Path("work/secret.txt"), "top-secret-content");
  QString bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  // Each entity holds the one before it ten times: a is 10 characters, b is 100, and j would
  // expand to ten thousand million.
  for (char c = 'b'; c <= 'j'; ++c)
    bomb += QString("<!ENTITY %1 \"%2\">")
                .arg(QChar(c))
                .arg(QString("&%1;").arg(QChar(c - 1)).repeated(10));
  bomb += "]><r><v>&j;</v></r>";
  // The DTD case has plain content, so it fails for its declaration alone. The last case has no
  // declaration at all and fails for the undeclared entity.
  const QString documents[] = {
      bomb,
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + Path("work/secret.txt") +
          "\">]><r><v>&x;</v></r>",
      QString("<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:%1/x\">]><r><v>&x;</v></r>")
          .arg(listener.serverPort()),
      QString("<!DOCTYPE r SYSTEM \"http://127.0.0.1:%1/r.dtd\"><r><v>1</v></r>")
          .arg(listener.serverPort()),
      "<r><v>&undeclared;</v></r>",
  };
  // The whole document is refused, not just the entity, so even the readable "1" gives way to the
  // default.
  for (const QString& document : documents) {
    XMLData reader = XMLData::CreateFromString(document, false);
    EXPECT_FALSE(reader.Exists()) << document.left(80).toStdString();
    EXPECT_EQ(reader.GetRawString("v", "default"), "default");
  }
  // Gives the listener a chance to notice a connection before it is asked about one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(listener.hasPendingConnections());
  // The reported parse errors must not quote the file's content either.
  for (const QString& line : DebugLines()) EXPECT_FALSE(line.contains("top-secret"));
}

TEST_F(XMLDataTest, DeepNestingFailsTheParseInsteadOfTheStack) {
  // The tags are never closed, so the text is invalid anyway; what matters is that the parser
  // returns instead of overflowing the stack.
  const QString deep = QString("<a>").repeated(200000);
  EXPECT_FALSE(XMLData::CreateFromString(deep, false).Exists());
  // Exactly kMaxDepth levels must still parse, which makes the limit inclusive.
  const QString fine = QString("<a>").repeated(XMLData::kMaxDepth) + "x" +
                       QString("</a>").repeated(XMLData::kMaxDepth);
  EXPECT_TRUE(XMLData::CreateFromString(fine, false).Exists());
}

TEST_F(XMLDataTest, ColourTextsReadBothFormsAndRejectOthersWithTheirMessage) {
  EXPECT_EQ(XMLData::ColorFromText("&hFF102030"), QColor(0x10, 0x20, 0x30, 0xFF));
  // The prefix is accepted in either case, and digits that are not hexadecimal read as 0, which is
  // fully transparent black.
  EXPECT_EQ(XMLData::ColorFromText("&Hzz"), QColor::fromRgba(0));
  // With eight digits the &c form puts alpha last, so 40 is the alpha here, where the &h form
  // would take 10.
  EXPECT_EQ(XMLData::ColorFromText("&c10203040"), QColor(0x10, 0x20, 0x30, 0x40));
  EXPECT_EQ(XMLData::ColorFromText(XMLData::ColorToText(QColor(1, 2, 3, 4))), QColor(1, 2, 3, 4));
  try {
    XMLData::ColorFromText("blue");
    ADD_FAILURE();
  } catch (const InvalidArgumentException& e) {
    EXPECT_EQ(e.Message(),
              "blue is not a valid color value. Be sure to use the &h, or &c, prefix.");
  }
}

}  // namespace
