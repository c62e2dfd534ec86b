// The HTTP socket over the simulated connection service: what goes out,
// which events come back in which order, the busy flag, the timeout on the
// scheduler's clock, closing, and bad addresses and replies.
#include <QFile>

#include "base/DebugLog.h"
#include "io/NetworkTestSupport.h"
#include "io/XMLData.h"

namespace {

// Scripted replies are used up in order, one for each request. Outside the synchronous Get they
// arrive only when the clock is advanced, so a test can look at the socket between the start of a
// request and its reply.
class HTTPSocketTest : public SimulatedNetworkTest {};

// Exposes the connection's own authentication handler.
struct ProbeSocket : RecordingSocket {
  using HTTPSocketTQR::AuthenticationRequested;
};

TEST_F(HTTPSocketTest, EnsureHTTPSRewritesEveryHttpSchemeInAnyCase) {
  HTTPSocketTQR socket;
  const std::pair<const char*, const char*> rows[] = {
      {"http://a.example/x", "https://a.example/x"},
      {"HTTP://a.example/x", "https://a.example/x"},
      {"hTtP://a.example/x", "https://a.example/x"},
      {"https://a.example/x", "https://a.example/x"},
      {"https://a.example/?next=http://b.example/", "https://a.example/?next=https://b.example/"},
      {"a.example/x", "a.example/x"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(socket.EnsureHTTPS(in), out) << in;
}

TEST_F(HTTPSocketTest, GetRaisesItsEventsInOrderAndIsBusyUntilTheReply) {
  ScriptedReply reply;
  reply.body = "<a>1</a>";
  // The body has 8 bytes, so two chunks carry 4 each: 3c613e31 is "<a>1" and 3c2f613e is "</a>". A
  // Received event shows the bytes so far, the total and the chunk in hex, hence 4 of 8, then 8 of
  // 8.
  reply.chunks = 2;
  reply.authenticationRealm = "feed";
  Service->Script(reply);
  RecordingSocket socket;
  socket.Get("http://Feed.example/check.php?v=6.0.2");

  ASSERT_EQ(Service->Requests().size(), 1);
  const ConnectionRequest& sent = Service->Requests()[0].request;
  EXPECT_EQ(sent.method, "GET");
  // Two changes before sending: the scheme becomes https, and the host is lower-cased, as QUrl
  // does with host names. The path and query stay as given.
  EXPECT_EQ(sent.url.toString(), "https://feed.example/check.php?v=6.0.2");
  EXPECT_TRUE(sent.body.isEmpty());
  EXPECT_TRUE(socket.LikelyBusy);
  EXPECT_TRUE(socket.events.isEmpty()) << "events only come from the event loop";

  // Advancing by 0 runs the work that is already due without moving the time, so an undelayed
  // reply arrives in full here.
  clock->Advance(0);
  const QString url = "https://feed.example/check.php?v=6.0.2";
  EXPECT_EQ(socket.events,
            (QStringList{"Authentication feed", "Headers 200 " + url, "Received 4 8 3c613e31",
                         "Received 8 8 3c2f613e", "Content 200 " + url + " <a>1</a>"}));
  EXPECT_FALSE(socket.LikelyBusy);
  EXPECT_EQ(Service->Requests()[0].user, "ann");
  EXPECT_EQ(Service->Requests()[0].password, "s3cret-pass");
}

TEST_F(HTTPSocketTest, PostSendsTheFormBodyAndIsNoLongerBusyWhenItReturns) {
  Service->Script({.body = "thanks"});
  RecordingSocket socket;
  DictionaryRef form = NewDictionary();
  form->SetValue("name", "Ann & Bo=1");
  form->SetValue("note", QString::fromUtf8("x y/\u00fc"));
  socket.SetFormData(form);
  socket.Post("https://report.example/submit.php");
  // The flag is already clear although the reply has not come: its events follow at the Advance
  // below. LikelyBusy therefore says nothing about a post still under way, unlike after a Get.
  EXPECT_FALSE(socket.LikelyBusy);

  const ConnectionRequest& sent = Service->Requests()[0].request;
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.body, "name=Ann%20%26%20Bo%3D1&note=x%20y%2F%C3%BC");

  clock->Advance(0);
  EXPECT_EQ(socket.events.first(), QString("Sent %1 0").arg(sent.body.size()));
  EXPECT_EQ(socket.events.last(), "Content 200 https://report.example/submit.php thanks");

  socket.SetFormData(NewDictionary());
  socket.Post("https://report.example/submit.php", 5);
  // An empty form still posts as a form: the body is empty but the content type stays.
  EXPECT_EQ(Service->Requests()[1].request.body, "");
  EXPECT_EQ(Service->Requests()[1].request.contentType, "application/x-www-form-urlencoded");
}

// A start that fails must not leave the socket looking busy, or every later
// check that tests the flag is refused for the rest of the run.
TEST_F(HTTPSocketTest, ARefusedStartLeavesTheSocketFreeForTheNextRequest) {
  Service->Script({.refuseStart = "The address cannot be used."});
  Service->Script({.body = "<feed/>"});
  RecordingSocket socket;
  socket.Get("https://feed.example/a");
  // The refusal is reported from within Get, before the clock moves. The busy=0 in the text was
  // recorded with the event, so the flag is cleared before the owner hears of the error and a
  // handler may start the next request at once.
  EXPECT_EQ(socket.events, QStringList{"Error 0 The address cannot be used. busy=0"});
  EXPECT_FALSE(socket.LikelyBusy);

  socket.events.clear();
  socket.Get("https://feed.example/b");
  EXPECT_TRUE(socket.LikelyBusy);
  clock->Advance(0);
  EXPECT_EQ(socket.events.last(), "Content 200 https://feed.example/b <feed/>");
  EXPECT_FALSE(socket.LikelyBusy);
}

TEST_F(HTTPSocketTest, ATransferFailureClearsTheBusyFlagAndPassesTheError) {
  Service->Script({.errorCode = 6, .errorMessage = "SSL handshake failed", .delayMs = 300});
  RecordingSocket socket;
  socket.Get("https://feed.example/");
  // One millisecond short of the scripted 300, to show that the failure comes with the reply and
  // not earlier.
  clock->Advance(299);
  EXPECT_TRUE(socket.events.isEmpty());
  clock->Advance(1);
  EXPECT_EQ(socket.events, QStringList{"Error 6 SSL handshake failed busy=0"});
}

TEST_F(HTTPSocketTest, TheTimeoutIsSixtySecondsUnlessTheCallerGivesOne) {
  Service->Script({.neverAnswers = true});
  Service->Script({.neverAnswers = true});
  RecordingSocket socket;
  socket.Get("https://slow.example/");
  // 59,999 ms is the last moment before the default of 60 seconds; the next millisecond brings
  // error 4 and aborts the connection once.
  clock->Advance(59999);
  EXPECT_TRUE(socket.events.isEmpty());
  EXPECT_TRUE(socket.LikelyBusy);
  clock->Advance(1);
  EXPECT_EQ(socket.events, QStringList{"Error 4 The request timed out. busy=0"});
  EXPECT_EQ(Service->Requests()[0].aborts, 1);

  socket.events.clear();
  // The same error after 5,000 ms, with a reply file named as well: the caller's 5 seconds replace
  // the default.
  socket.Get("https://slow.example/", Item("work/reply.xml"), 5);
  clock->Advance(5000);
  EXPECT_EQ(socket.events, QStringList{"Error 4 The request timed out. busy=0"});
}

TEST_F(HTTPSocketTest, TheTimeoutCountsFromTheStartHoweverSteadilyDataArrives) {
  // Ten bytes a second, for ever: never silent, never done.
  Service->Script({.body = "0123456789", .chunkIntervalMs = 1000, .endless = true});
  RecordingSocket socket;
  socket.Get("https://drip.example/");
  // A timeout that started afresh with each chunk would never fire here, as a chunk comes every
  // 1,000 ms. This one is a fixed deadline for the whole request.
  clock->Advance(59'999);
  EXPECT_TRUE(socket.events.filter("Error").isEmpty());
  // About one chunk a second gives nearly 60 by now; asking for more than 50 leaves room at the
  // edges.
  EXPECT_GT(socket.events.filter("Received").size(), 50);
  clock->Advance(1);
  EXPECT_EQ(socket.events.last(), "Error 4 The request timed out. busy=0");
  EXPECT_EQ(Service->Requests()[0].aborts, 1);
  // The script would go on for ever, so a last event that stays the same shows that the abort also
  // stopped the data.
  clock->Advance(10'000);
  EXPECT_EQ(socket.events.last(), "Error 4 The request timed out. busy=0") << "nothing after it";
}

TEST_F(HTTPSocketTest, AReplyLargerThanItsLimitFailsAsSoonAsThatIsKnown) {
  const struct {
    const char* name;
    qint64 limit;  // 0: the default
    ScriptedReply reply;
    QString error;
    // A stated length over the limit fails before any data is passed on, hence 0. With the length
    // unknown the bytes are counted: six chunks of 10,000 fit into 65,536, the seventh would make
    // 70,000, so the owner last saw 60,000 and the chunk that crosses the limit is not reported.
    qint64 mostReceived;  // the largest count an owner saw
  } rows[] = {
      {"says its length",
       1000,
       {.body = QByteArray(1001, 'x'), .chunks = 4},
       "Error 1100 The reply is larger than the 1000 bytes this request accepts. busy=0",
       0},
      {"never ends, length unknown",
       64 * 1024,
       {.body = QByteArray(10'000, 'x'), .lengthUnknown = true, .endless = true},
       "Error 1100 The reply is larger than the 64 KB this request accepts. busy=0",
       60'000},
      {"the default limit",
       0,
       {.body = QByteArray(1024 * 1024 + 1, 'x')},
       "Error 1100 The reply is larger than the 1 MB this request accepts. busy=0",
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Service->Script(row.reply);
    RecordingSocket socket;
    // A row with 0 leaves the limit unset, so the socket's default of 1 MB applies; the third
    // row's body exceeds it by one byte.
    if (row.limit > 0) socket.SetReplyLimit(row.limit);
    socket.Get("https://big.example/");
    clock->Advance(0);
    EXPECT_EQ(socket.events.last(), row.error);
    EXPECT_TRUE(socket.events.filter("Content").isEmpty());
    EXPECT_EQ(Service->Requests().last().aborts, 1);
    qint64 most = 0;
    // The second word of a Received event is the running count. Without such an event most stays
    // 0, as the rows with a stated length expect.
    for (const QString& event : socket.events.filter(QRegularExpression("^Received ")))
      most = std::max(most, event.split(' ')[1].toLongLong());
    EXPECT_EQ(most, row.mostReceived);
  }
}

TEST_F(HTTPSocketTest, WithoutHandlersTheFlagStillClearsAfterAReplyOrAFailure) {
  Service->Script({.body = "x"});
  Service->Script({.errorCode = 2, .errorMessage = "closed"});
  // A plain socket with no handlers set: clearing the flag is the socket's own work, after a reply
  // as well as after a failure.
  HTTPSocketTQR socket;
  socket.Get("https://a.example/");
  clock->Advance(0);
  EXPECT_FALSE(socket.LikelyBusy);
  socket.Get("https://a.example/");
  clock->Advance(0);
  EXPECT_FALSE(socket.LikelyBusy);
}

TEST_F(HTTPSocketTest, RepliesReachTheOwnerAsUtf8WhileProgressDataStaysRaw) {
  const QString text = QString::fromUtf8("Gr\u00fc\u00dfe \u20ac");
  QByteArray utf16 = QByteArray("\xff\xfe", 2);
  // Low byte first, to match the byte order mark ff fe put in front.
  for (QChar c : text) utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
  // All four bodies spell the same text. The last has the same bytes as the third but no charset;
  // a lone fc is not valid UTF-8, so it is read as windows-1252, where 80 is the euro sign. The
  // byte texts are split before the e because a hex escape takes every hex digit that follows, and
  // dfe would be read as one value.
  const struct {
    QByteArray body;
    QByteArray contentType;
  } rows[] = {
      {text.toUtf8(), "text/plain; charset=UTF-8"},
      {utf16, "text/plain"},
      {QByteArray("Gr\xfc\xdf"
                  "e \x80"),
       "text/plain; charset=windows-1252"},
      {QByteArray("Gr\xfc\xdf"
                  "e \x80"),
       "text/plain"},
  };
  for (const auto& row : rows) {
    Service->Script({.body = row.body, .contentType = row.contentType});
    RecordingSocket socket;
    socket.Get("https://a.example/");
    clock->Advance(0);
    ASSERT_EQ(socket.events.size(), 3) << row.contentType.constData();
    // The reply comes in one chunk, so the count and the total are the same number. The hex is
    // that of the original bytes, before any conversion to text.
    EXPECT_EQ(socket.events[1],
              QString("Received %1 %1 %2").arg(row.body.size()).arg(row.body.toHex().constData()));
    EXPECT_EQ(socket.events[2], "Content 200 https://a.example/ " + text)
        << row.body.toHex().constData();
  }
}

TEST_F(HTTPSocketTest, AfterCloseNothingReachesTheOwnerButStartFailuresStillDo) {
  Service->Script({.body = "late", .delayMs = 100});
  Service->Script({.refuseStart = "refused"});
  ProbeSocket socket;
  socket.Get("https://a.example/");
  // The request is aborted at once, so the reply due after 100 ms no longer reaches the owner.
  socket.CloseTQR();
  clock->Advance(1000);
  EXPECT_TRUE(socket.events.isEmpty());
  EXPECT_EQ(Service->Requests()[0].aborts, 1);
  QString name, password;
  // Called directly, as the connection would: a closed socket declines without asking its owner,
  // so no Authentication event appears.
  EXPECT_FALSE(socket.AuthenticationRequested("realm", name, password));
  EXPECT_TRUE(socket.events.isEmpty());

  socket.Get("https://a.example/");
  EXPECT_EQ(socket.events, QStringList{"Error 0 refused busy=0"});
}

TEST_F(HTTPSocketTest, ReleasingDisconnectsARunningRequestOnceAndAClosedOneNotAgain) {
  Service->Script({.neverAnswers = true});
  Service->Script({.neverAnswers = true});
  {
    // Leaving the block destroys the socket while its request is still waiting, which must abort
    // it. In the second block CloseTQR has done so already, and the count stays at 1.
    HTTPSocketTQR socket;
    socket.Get("https://a.example/1");
  }
  EXPECT_EQ(Service->Requests()[0].aborts, 1);
  {
    HTTPSocketTQR socket;
    socket.Get("https://a.example/2");
    socket.CloseTQR();
  }
  EXPECT_EQ(Service->Requests()[1].aborts, 1);
  clock->Advance(120000);  // no timeout fires for a released socket
}

TEST_F(HTTPSocketTest, FileRepliesAreWrittenThenAnnounced) {
  Write(Path("work/feed.xml"), "previous");
  Service->Script({.errorCode = 2, .errorMessage = "closed"});
  Service->Script({.body = "<feed/>"});
  RecordingSocket socket;
  socket.Get("https://a.example/feed", Item("work/feed.xml"));
  clock->Advance(0);
  EXPECT_EQ(Read(Path("work/feed.xml")), "previous") << "a failed request leaves the file alone";

  // The old content is replaced, not added to. The reply is announced with a File event that
  // carries the item's name instead of the text.
  socket.Get("https://a.example/feed", Item("work/feed.xml"));
  clock->Advance(0);
  EXPECT_EQ(socket.events.last(), "File 200 https://a.example/feed feed.xml");
  EXPECT_EQ(Read(Path("work/feed.xml")), "<feed/>");
  EXPECT_FALSE(socket.LikelyBusy);
}

TEST_F(HTTPSocketTest, AnUnwritableReplyFileFailsTheStartAsEachFormSays) {
  const FolderItem nowhere = Item("missing/folder/reply.xml");
  RecordingSocket socket;
  // With a timeout the input/output failure becomes the Error event.
  socket.Get("https://a.example/", nowhere, 10);
  ASSERT_EQ(socket.events.size(), 1);
  EXPECT_TRUE(socket.events[0].startsWith("Error ")) << socket.events[0];
  EXPECT_TRUE(socket.events[0].endsWith("busy=0"));
  // Without one it reaches the caller, and the socket is not left busy.
  EXPECT_THROW(socket.Get("https://a.example/", nowhere), IOException);
  EXPECT_FALSE(socket.LikelyBusy);
  EXPECT_THROW(socket.Post("https://a.example/", nowhere), IOException);
  EXPECT_FALSE(socket.LikelyBusy);
  // Not one of the three starts got as far as the connection: the reply file is tried first, so no
  // request goes out whose answer could not be stored.
  EXPECT_TRUE(Service->Requests().isEmpty());
}

TEST_F(HTTPSocketTest, TheSynchronousGetReturnsTheBodyAndLeavesTheFlagAlone) {
  // The synchronous form waits inside Get until the reply is there. Nobody could advance the
  // simulated clock during that call, so real time has to run.
  Scheduler::UseSystemClock();
  Service->Script({.body = QByteArray("\xef\xbb\xbf<ok/>")});
  Service->Script({.errorCode = 3, .errorMessage = "Host not found"});
  RecordingSocket socket;
  // The three bytes ef bb bf are a UTF-8 byte order mark; it is dropped, and the text starts with
  // the first tag.
  EXPECT_EQ(socket.Get("http://a.example/", 30), "<ok/>");
  EXPECT_FALSE(socket.LikelyBusy);
  EXPECT_EQ(Service->Requests()[0].request.url.scheme(), "https");
  EXPECT_TRUE(socket.events.filter("Content").isEmpty());

  // A failure returns an empty text, just as an empty reply would; only the Error event tells them
  // apart. Its code is 0 here, not the 3 from the connection, whereas the asynchronous Get above
  // passes the code on.
  EXPECT_EQ(socket.Get("https://a.example/", 30), "");
  EXPECT_EQ(socket.events.last(), "Error 0 Host not found busy=0");
}

TEST_F(HTTPSocketTest, OddAddressesAreSentEncodedOrRefusedAsFailures) {
  const struct {
    const char* url;
    const char* sent;  // nullptr: refused through the Error event
  } rows[] = {
      {"https://a.example/some file.xml", "https://a.example/some%20file.xml"},
      {"https://b\u00fccher.example/\u00fc", "https://xn--bcher-kva.example/%C3%BC"},
      {"a.example/feed.xml", nullptr},
      {"", nullptr},
      {"https://", nullptr},
      {"ftp://a.example/x", nullptr},
  };
  for (const auto& row : rows) {
    RecordingSocket socket;
    const qsizetype before = Service->Requests().size();
    socket.Get(QString::fromUtf8(row.url));
    if (row.sent) {
      ASSERT_EQ(Service->Requests().size(), before + 1) << row.url;
      EXPECT_EQ(Service->Requests().last().request.url.toString(QUrl::FullyEncoded), row.sent);
      EXPECT_TRUE(socket.events.isEmpty());
    } else {
      ASSERT_EQ(socket.events.size(), 1) << row.url;
      // A refused address ends like any refused start: one Error event with code 0 from within
      // Get, and a free socket.
      EXPECT_TRUE(socket.events[0].startsWith("Error 0 Only https addresses")) << socket.events[0];
      EXPECT_FALSE(socket.LikelyBusy);
    }
    clock->Advance(0);
  }
}

TEST_F(HTTPSocketTest, BadRepliesEndInTheReadersDefaultsNeverACrash) {
  QByteArray nested;
  // The loop below then fills the buffer without growing it. At 3 bytes each it opens about 17.5
  // million elements and closes none, which would exhaust the stack of a reader that called itself
  // for each level.
  nested.reserve(50 * 1024 * 1024);
  while (nested.size() < 50 * 1024 * 1024) nested.append("<a>");
  // Every ASCII character is followed by a zero byte, with no byte order mark. The row that uses
  // it claims UTF-8, so the reader has to get by without a correct label.
  QByteArray utf16le;
  for (char c : QByteArray("<feed><v>1</v></feed>")) utf16le.append(c).append('\0');
  const struct {
    const char* name;
    QByteArray body;
    QByteArray contentType;
    bool parses;
  } rows[] = {
      {"empty", "", "text/xml", false},
      {"truncated", "<feed><v>1</v><v>2</", "text/xml", false},
      {"not XML", "<html><body>Bad gateway", "text/html", false},
      {"50 MB deep", nested, "text/xml", false},
      {"50 MB flat", QByteArray(50 * 1024 * 1024, 'x'), "text/xml", false},
      {"UTF-16 labelled UTF-8", utf16le, "text/xml; charset=utf-8", true},
      {"Latin-1 labelled UTF-8", "<feed><v>\xfc</v></feed>", "text/xml; charset=utf-8", true},
  };
  for (const auto& row : rows) {
    Service->Script({.body = row.body, .contentType = row.contentType});
    HTTPSocketTQR socket;
    socket.SetReplyLimit(64 * 1024 * 1024);  // the reader, not the limit, is tried here
    // Filled by the handler through a reference, so it has to live until the reply has arrived. If
    // it is still unset afterwards, no Content event came; a value that does not exist means the
    // event came but the text did not parse.
    std::optional<XMLData> parsed;
    socket.Events.ContentReceived = [&](const QString&, int, const QString& content) {
      parsed = XMLData::CreateFromString(content, false);
    };
    socket.Get("https://a.example/feed");
    clock->Advance(0);
    ASSERT_TRUE(parsed.has_value()) << row.name;
    EXPECT_EQ(parsed->Exists(), row.parses) << row.name;
    // Three results are told apart: -1 is the default when nothing was parsed, 1 is the value in
    // the UTF-16 row, and 0 comes from the Latin-1 row, whose v exists but holds a letter. The
    // expected value depends on the row's name starting with UTF, so renaming a row can change it.
    EXPECT_EQ(parsed->GetInteger("v", -1),
              row.parses ? (QString(row.name).startsWith("UTF") ? 1 : 0) : -1)
        << row.name;
    EXPECT_FALSE(socket.LikelyBusy);
  }
}

}  // namespace
