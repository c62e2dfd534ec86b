/*
 * Turns server replies into short readable text and compares the result exactly. Tables of input
 * and expected output drive Words and StatusPhrase, while IsMarkup is asked directly about a few
 * openings. The file test runs Words over markup that names a FIFO or an endless device, under a
 * watch that records opens in a temporary folder. The tests share nothing but the constant error
 * page, so they can run in any order.
 */
#include <QTemporaryDir>

#include "io/ServerReplyText.h"
#include "support/FileOpens.h"

namespace {

// The error page of Python's http.server, as a service that takes no POST sends it.
const QString kPythonErrorPage = QStringLiteral(
    "<!DOCTYPE HTML>\n<html lang=\"en\">\n    <head>\n        <meta charset=\"utf-8\">\n"
    "        <title>Error response</title>\n    </head>\n    <body>\n"
    "        <h1>Error response</h1>\n        <p>Error code: 501</p>\n"
    "        <p>Message: Unsupported method (&#x27;POST&#x27;).</p>\n"
    "        <p>Error code explanation: 501 - Server does not support this operation.</p>\n"
    "    </body>\n</html>\n");

TEST(ServerReplyTextTest, ARepliesWordsHaveNoMarkupAndOneSpaceBetweenThem) {
  // 1000 characters, well past the limit of 400 that the row of x's shows. The first 400 end in a
  // space, so the cut at a word leaves 79 * 5 + 4 = 399 characters and the ellipsis. A single long
  // word has no space to cut at and keeps all 400.
  const QString longWords = QString("word ").repeated(200);
  const struct {
    const char* what;
    QString reply;
    QString words;
  } rows[] = {
      {"an error page", kPythonErrorPage,
       "Error response Error code: 501 Message: Unsupported method ('POST'). Error code "
       "explanation: 501 - Server does not support this operation."},
      {"plain text, kept as sent", " \tMissing <e-mail> &amp;\r\n address. ",
       "Missing <e-mail> &amp; address."},
      {"empty", "", ""},
      {"white space only", " \n\t\r ", ""},
      {"a script, a style and a comment",
       "<html><body><style>p { color: red }</style><script>alert('<p>x</p>')</script>"
       "<!-- <p>hidden</p> -->Shown<SCRIPT type=x>y</Script></body></html>",
       "Shown"},
      {"inline tags join, blocks part", "<p>Re<b>port</b> <i>taken</i></p><p>Thanks</p>",
       "Report taken Thanks"},
      {"references",
       "<p>&lt;b&gt; &quot;x&quot; &#65;&#x42; &nbsp;&hellip; &bogus; &#0; &#xD800;"
       " &#1114112; & a</p>",
       "<b> \"x\" AB \u2026 &bogus; \uFFFD \uFFFD \uFFFD & a"},
      {"control characters",
       "a\x01\x02"
       "b\u0085c",
       "a b c"},
      {"unfinished tag and comment", "<p>Before<!-- never closed <p>x", "Before"},
      {"a lone less-than sign", "<p>1 < 2 and 3<>4</p>", "1 < 2 and 3<>4"},
      {"an unclosed head keeps what follows", "<html><head><p>Body text", "Body text"},
      {"a head longer than what is read",
       "<html><head><style>" + QString("p { color: red }\n").repeated(2000) +
           "</style></head><body><p>Body text</p></body></html>",
       "Body text"},
      {"a picture among the words", "<p>Before <img src=\"x.png\"> after</p>", "Before after"},
      {"a huge reply is cut at a word", longWords, QString("word ").repeated(79) + "word\u2026"},
      {"one huge word is cut inside", QString(1000, 'x'), QString(400, 'x') + "\u2026"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ServerReplyText::Words(row.reply), row.words);
  }
}

// A reply's style sheets, imports and backgrounds name a FIFO and
// /dev/zero: its words are read without opening either.
TEST(ServerReplyTextTest, AReplyIsReadWithoutOpeningTheFilesItNames) {
  const QTemporaryDir folder;
  const UnblockedFifo fifo(folder.filePath("fifo.css"));
  ASSERT_TRUE(fifo.Made());
  // A plain read of the FIFO would wait for a writer and one of /dev/zero would never end. The
  // watch is given the folder alone, so for /dev/zero the proof is that the call returns with the
  // closing words.
  for (const QString& named : {folder.filePath("fifo.css"), QString("/dev/zero")})
    for (const QString& markup : MarkupNamingAFile()) {
      SCOPED_TRACE(markup.arg(named).toStdString());
      // Made anew for each markup and before the call, so an open it reports belongs to the markup
      // in the trace.
      const OpenWatch watch({folder.path()});
      EXPECT_TRUE(
          ServerReplyText::Words("<html><body>" + markup.arg(named) + "<p>Thanks</p></body></html>")
              .endsWith("Thanks"));
      EXPECT_EQ(watch.Opened(), QStringList());
    }
}

TEST(ServerReplyTextTest, AScriptWithoutItsEndHidesTheRestNotTheWordsBefore) {
  EXPECT_EQ(ServerReplyText::Words("<p>Before</p><script>var x = '<p>never</p>';"), "Before");
  // The words stop at the limit, however much page follows.
  const QString page =
      "<p>" + QString("a ").repeated(300) + "</p>" + QString("<div>").repeated(1000000);
  // The limit of 10 takes in "a a a a a " with its last space, which the cut drops; the ellipsis
  // comes on top of the limit.
  EXPECT_EQ(ServerReplyText::Words(page, 10), "a a a a a\u2026");
}

TEST(ServerReplyTextTest, OnlyAReplyBeginningWithATagIsMarkup) {
  EXPECT_TRUE(ServerReplyText::IsMarkup(kPythonErrorPage));
  // A byte order mark and white space may stand before the first tag; words before it, as in the
  // next case, make the reply plain text.
  EXPECT_TRUE(ServerReplyText::IsMarkup("\uFEFF  \n<?xml version=\"1.0\"?><error/>"));
  EXPECT_FALSE(ServerReplyText::IsMarkup("Missing address <br>"));
  EXPECT_FALSE(ServerReplyText::IsMarkup(""));
}

// Runs of white space and control characters become one space and the ends are trimmed. Of the 200
// characters in the last row, 15 * 5 + 4 = 79 stay before the ellipsis, a much shorter limit than
// the one for a reply's body.
TEST(ServerReplyTextTest, AStatusLinesPhraseIsShownOnOneLineAndCut) {
  const struct {
    QString phrase;
    QString shown;
  } rows[] = {
      {"Not Found", "Not Found"},
      {" Back\tat  ten\r\n", "Back at ten"},
      {"Bad\x01request", "Bad request"},
      {"", ""},
      {QString("word ").repeated(40), QString("word ").repeated(15) + "word\u2026"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.phrase.toStdString());
    EXPECT_EQ(ServerReplyText::StatusPhrase(row.phrase), row.shown);
  }
}

}  // namespace
