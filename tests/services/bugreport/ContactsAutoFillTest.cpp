// Filling name and e-mail from a contact: the picker's access flows, its one
// presentation per press, and detaching on close, on the simulated contacts.
#include <pwd.h>
#include <unistd.h>

#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "io/NetworkTestSupport.h"
#include "services/bugreport/BugReportTestSupport.h"

namespace {

// Builds a person card from up to five name parts in the order prefix, given, middle, family,
// suffix. Each card carries a note, so a test can check that filling the form does not ask for it.
ContactCard Person(const QString& id, QStringList parts, QStringList emails = {}) {
  ContactCard card;
  card.identifier = id;
  card.contactType = 0;
  // Pads a short list with empty strings before the indexing below, so {"", "Ann"} gives a given
  // name and empty middle, family and suffix parts.
  parts.resize(5);
  card.namePrefix = parts[0];
  card.givenName = parts[1];
  card.middleName = parts[2];
  card.familyName = parts[3];
  card.nameSuffix = parts[4];
  card.emailAddresses = emails;
  card.note = "private note";
  return card;
}

// Keeps the person's name Ann Lee beside the organisation's, so a display name taken from the
// wrong fields shows up. With an empty organisation name the expected result is empty, not "Ann
// Lee".
ContactCard Organisation(const QString& id, const QString& name) {
  ContactCard card = Person(id, {"", "Ann", "", "Lee", ""});
  card.contactType = 1;
  card.organizationName = name;
  return card;
}

TEST(ContactCardTextTest, NamesAndAddressesComeFromTheCardsFields) {
  struct Row {
    const char* what;
    ContactCard card;
    QString name, email;
  };
  // A type other than 0 or 1 yields no name but is logged, while its address is still read.
  ContactCard unknown = Person("u", {"", "Ann"}, {"u@example.org"});
  unknown.contactType = 7;
  const Row rows[] = {
      {"every part", Person("a", {"Dr.", "Ann", "", "Lee", "Jr."}, {"a@x.org", "b@x.org"}),
       "Dr. Ann Lee Jr.", "a@x.org"},
      {"family only", Person("b", {"", "", "", "Lee", ""}), "Lee", ""},
      {"parts are not trimmed", Person("c", {"", " Ann", "", "Lee ", ""}), " Ann Lee ", ""},
      {"organisation", Organisation("d", "Acme Ltd"), "Acme Ltd", ""},
      {"organisation without a name", Organisation("e", ""), "", ""},
      {"unknown type", unknown, "", "u@example.org"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The log outlives a row, so it is emptied here; otherwise the message from one row could
    // satisfy or break the check of another.
    GlobalMethods::ClearDebugLog();
    EXPECT_EQ(CNContactModule::DisplayNameTQR(row.card), row.name);
    EXPECT_EQ(CNContactModule::FirstEMailTQR(row.card), row.email);
    // Compares two truth values, so the message must appear for type 7 and must be absent for
    // types 0 and 1.
    EXPECT_EQ(GlobalMethods::DebugLog().contains("contactType was unknown."),
              row.card.contactType == 7);
  }
}

class ContactsAutoFillTest : public BugReportTest {
 protected:
  void SetUp() override {
    BugReportTest::SetUp();
    Contacts->cards = {Person("ann", {"Dr.", "Ann", "", "Lee", "Jr."}, {"ann@x.org", "a2@x.org"}),
                       Organisation("acme", "Acme Ltd")};
    form = Open(0);
    // The typed texts act as markers: a test can tell a field that was filled or emptied from one
    // that was left alone.
    form->txtName()->setText("typed name");
    form->txtEMail()->setText("typed@example.org");
  }
  void Press() { form->btnAutoFill()->click(); }
  // Keeps the log lines containing "Contact", a case-sensitive match that also catches "Requesting
  // access to Contacts".
  QStringList AccessLines() const { return GlobalMethods::DebugLog().filter("Contact"); }

  ccBugReporter* form = nullptr;
};

TEST_F(ContactsAutoFillTest, WithAccessAChosenContactFillsBothFieldsWithoutItsNote) {
  Press();
  EXPECT_EQ(Contacts->pickersShown, 1);
  EXPECT_EQ(Contacts->lastRect, QRect(0, 0, 200, 300));
  EXPECT_EQ(Contacts->lastEdge, 2);
  EXPECT_TRUE(AccessLines().isEmpty());
  Press();
  EXPECT_EQ(Contacts->pickersShown, 1) << "a second press while the picker is open";
  ASSERT_TRUE(Contacts->ChooseContact(Contacts->cards[0]));
  EXPECT_EQ(form->txtName()->text(), "Dr. Ann Lee Jr.");
  EXPECT_EQ(form->txtEMail()->text(), "ann@x.org");
  // The note must be missing from the requested keys themselves, not merely unused after the
  // fetch.
  EXPECT_FALSE(Contacts->lastFetchKeys.contains(ContactKeys::kNote));
  EXPECT_TRUE(Contacts->lastFetchKeys.contains("emailAddresses"));
  // A choice does not end the presentation: a second one overwrites both fields, and xPicker()
  // stays set until the picker is dismissed.
  ASSERT_TRUE(Contacts->ChooseContact(Contacts->cards[1]));
  EXPECT_EQ(form->txtName()->text(), "Acme Ltd");
  EXPECT_EQ(form->txtEMail()->text(), "") << "a card without addresses empties the field";
  EXPECT_TRUE(form->xPicker());
  ASSERT_TRUE(Contacts->DismissPicker());
  EXPECT_FALSE(form->xPicker());
  Press();
  EXPECT_EQ(Contacts->pickersShown, 2);
}

TEST_F(ContactsAutoFillTest, APropertyAFailedFetchOrAVanishedCardLeaveTheFieldsAlone) {
  Press();
  ASSERT_TRUE(Contacts->ChooseProperty());
  // This card is not among Contacts->cards, so looking it up by identifier finds nothing. That
  // counts as no change and, unlike a failed fetch, leaves no log line.
  ASSERT_TRUE(Contacts->ChooseContact(Person("gone", {"", "Gone"})));
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  Contacts->fetchError = "The contact store is locked.";
  ASSERT_TRUE(Contacts->ChooseContact(Contacts->cards[0]));
  EXPECT_EQ(form->txtName()->text(), "typed name");
  EXPECT_EQ(form->txtEMail()->text(), "typed@example.org");
  // The whole log is compared, so the error must be reported exactly once and nothing else with
  // it.
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList{"The contact store is locked."});
  EXPECT_EQ(Desk->beeps, 1);
  EXPECT_TRUE(form->xPicker()) << "the presentation goes on";
}

TEST_F(ContactsAutoFillTest, TheFirstUseAsksAndWaitsWithoutBlocking) {
  struct Row {
    bool grant;
    QString error;
    int shown;
  } rows[] = {{true, "", 1}, {false, "", 0}, {false, "Access was denied by policy.", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.grant);
    GlobalMethods::ClearDebugLog();
    // Each row starts again from the undecided state, with the counter of shown pickers back at
    // zero.
    Contacts->status = ContactsAuthorization::kNotDetermined;
    Contacts->pickersShown = 0;
    Contacts->grantOnRequest = row.grant;
    Contacts->requestError = row.error;
    Press();
    EXPECT_EQ(GlobalMethods::DebugLog(), QStringList{"Requesting access to Contacts"});
    // xPicker() is already set while the answer is pending, which is what keeps the second press
    // from asking again.
    EXPECT_TRUE(form->xPicker());
    Press();
    EXPECT_EQ(Contacts->accessRequests, 1) << "one question per presentation";
    ASSERT_TRUE(Contacts->DeliverAccessAnswer());
    // The log reads newest first. Without an error the status line is at 0 and the request line
    // behind it; with an error the error is at 0 and the status moves to 1.
    EXPECT_EQ(GlobalMethods::DebugLog()[row.error.isEmpty() ? 0 : 1],
              QString("Contact Access Request Status: ") + (row.grant ? "True" : "False"));
    if (!row.error.isEmpty()) {
      EXPECT_EQ(GlobalMethods::DebugLog()[0], row.error);
      // The count is not reset between rows, so 1 in the last row also means that the plain grant
      // and the plain refusal did not beep.
      EXPECT_EQ(Desk->beeps, 1);
    }
    EXPECT_EQ(Contacts->pickersShown, row.shown);
    // A refusal must release xPicker() without any dismissal, or the button would stay dead; a
    // grant keeps it for the open picker.
    EXPECT_EQ(static_cast<bool>(form->xPicker()), row.shown == 1);
    // An open picker would swallow the next row's press, so it is dismissed first.
    if (row.shown) Contacts->DismissPicker();
    // Reset because every row expects exactly one request.
    Contacts->accessRequests = 0;
  }
}

TEST_F(ContactsAutoFillTest, WithoutAccessNothingShowsAndTheButtonWorksAgain) {
  struct Row {
    const char* what;
    bool available;
    // The last row pairs an authorized status with an unavailable service, so availability has to
    // be honoured as well as the status. The value 9 matches no known status and must be treated
    // as no access.
    int status;
  } rows[] = {{"denied", true, ContactsAuthorization::kDenied},
              {"restricted", true, ContactsAuthorization::kRestricted},
              {"unknown status", true, 9},
              {"unavailable", false, ContactsAuthorization::kAuthorized}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Contacts->available = row.available;
    Contacts->status = row.status;
    Press();
    // The second press checks that the first left nothing behind. The counters are never reset
    // here, so zero has to hold across all rows.
    Press();
    EXPECT_EQ(Contacts->pickersShown, 0);
    EXPECT_EQ(Contacts->accessRequests, 0);
    EXPECT_FALSE(form->xPicker());
    EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  }
}

TEST_F(ContactsAutoFillTest, ClosingTheFormWhileWaitingOrShowingDetachesIt) {
  Contacts->status = ContactsAuthorization::kNotDetermined;
  Contacts->answerAutomatically = true;
  window->show();
  Press();
  // The form holds the typed text from SetUp, so the answer is arranged before close() is called.
  // The second form below is never typed into and closes without one.
  AnswerDontSave();
  window->close();
  // Lets work queued by the closing run before the checks; window then tests as null.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window);
  EXPECT_FALSE(Contacts->DeliverAccessAnswer()) << "the question was withdrawn";
  EXPECT_EQ(Contacts->cancelledRequests, 1);
  EXPECT_EQ(Contacts->pickersShown, 0);

  // form is a plain pointer that does not follow the closed window, so it is replaced before the
  // next use.
  form = Open(0);
  window->show();
  Contacts->status = ContactsAuthorization::kAuthorized;
  Press();
  ASSERT_TRUE(Contacts->PickerShown());
  window->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Contacts->PickerShown());
  EXPECT_EQ(Contacts->pickersClosed, 1);
  EXPECT_FALSE(Contacts->ChooseContact(Contacts->cards[0]));
}

// The picker tells a listener that stays attached, and only it.
struct RecordingListener : CNContactPickerInterfaceTQR {
  // Both callbacks write to one list, so a comparison checks their order and number together.
  QStringList calls;
  void ContactSelected(const ContactCard& contact) override {
    calls << "selected " + contact.identifier;
  }
  void ContactPickerClosed() override { calls << "closed"; }
};

TEST_F(ContactsAutoFillTest, APickerEndsOnceAndSparesADetachedListener) {
  RecordingListener listener;
  auto picker = std::make_shared<CNContactPickerTQR>();
  picker->xInterface = &listener;
  QToolButton anchor;
  picker->showRelativeToRect(QRect(0, 0, 200, 300), &anchor, 2);
  Contacts->ChooseContact(Contacts->cards[0]);
  picker->Close();
  // The second Close() and the later dismissal must add nothing: three endings give a single
  // "closed".
  picker->Close();
  Contacts->DismissPicker();
  EXPECT_EQ(listener.calls, (QStringList{"selected ann", "closed"}));

  RecordingListener detached;
  auto second = std::make_shared<CNContactPickerTQR>();
  second->xInterface = &detached;
  second->showRelativeToRect(QRect(0, 0, 200, 300), &anchor, 2);
  // Clearing xInterface detaches the listener while the picker is still up, so the Close() that
  // follows has nobody to tell.
  second->xInterface = nullptr;
  second->Close();
  EXPECT_TRUE(detached.calls.isEmpty());

  RecordingListener nothingShown;
  auto third = std::make_shared<CNContactPickerTQR>();
  third->xInterface = &nothingShown;
  // Without an anchor nothing can be shown, yet the listener is told "closed" at once, so an owner
  // waiting for the end is not left hanging.
  third->showRelativeToRect(QRect(0, 0, 200, 300), nullptr, 2);
  EXPECT_EQ(nothingShown.calls, QStringList{"closed"});
}

TEST(LinuxContactsTest, TheOneCardIsTheAccountsFullNameWithoutAnAddress) {
  struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_TRUE(entry);
  // The account field is a comma-separated list whose first entry is the full name: "Ann Lee,Room
  // 1" gives "Ann Lee". An empty field gives an empty name, which the test accepts too.
  const QString full = QString::fromLocal8Bit(entry->pw_gecos).section(',', 0, 0).trimmed();
  LinuxContacts contacts;
  EXPECT_EQ(contacts.AuthorizationStatus(), ContactsAuthorization::kAuthorized);
  // Starts non-empty so that the later check proves a successful fetch clears the text.
  QString error = "unset";
  const QList<ContactCard> found =
      contacts.UnifiedContacts({"me"}, contacts.AllFetchKeys(), &error);
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(CNContactModule::DisplayNameTQR(found[0]), full);
  EXPECT_EQ(CNContactModule::FirstEMailTQR(found[0]), "");
  // An unknown identifier gives an empty list, not the account's card.
  EXPECT_TRUE(contacts.UnifiedContacts({"someone"}, contacts.AllFetchKeys(), &error).isEmpty());
}

}  // namespace

namespace {

TEST(LinuxContactsTest, ThePickerIsAMenuWhoseChoiceComesBeforeItsClosing) {
  LinuxContacts contacts;
  QWidget anchor;
  anchor.resize(40, 30);
  anchor.show();
  QStringList events;
  ContactsService::PickerEvents handlers;
  handlers.contactSelected = [&](const ContactCard& card) {
    events << "selected " + card.identifier;
  };
  handlers.closed = [&] { events << "closed"; };
  ASSERT_TRUE(contacts.ShowPicker(&anchor, QRect(0, 0, 200, 300), 2, handlers));
  auto* menu = anchor.findChild<QMenu*>();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* me = menu->actions()[0];
  if (!me->isEnabled()) GTEST_SKIP() << "the account has no full name";
  // Hiding comes before triggering, as when a user clicks a menu entry. The closing report
  // therefore has to be put off, or "closed" would arrive ahead of the choice.
  menu->hide();
  me->trigger();
  // The closing arrives through the event loop, so the test waits until both events are in, for at
  // most two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 2000));
  EXPECT_EQ(events, (QStringList{"selected me", "closed"}));

  // A picker closed by its owner says nothing more, also once the closing
  // it put off has run (what is put off later runs later).
  events.clear();
  ASSERT_TRUE(contacts.ShowPicker(&anchor, QRect(0, 0, 200, 300), 2, handlers));
  contacts.ClosePicker();
  bool closingRan = false;
  QTimer::singleShot(0, [&] { closingRan = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return closingRan; }, 2000));
  EXPECT_TRUE(events.isEmpty());
}

TEST(LinuxContactsTest, ThePickerOpensUnderItsButtonNotBesideTheLargerRectangle) {
  // The form's pencil: a 26 x 22 button asking for 200 x 300 at its right.
  QWidget window;
  window.setGeometry(100, 100, 600, 550);
  auto* button = new QWidget(&window);
  button->setGeometry(554, 109, 26, 22);
  window.show();
  LinuxContacts contacts;
  // Empty handlers are accepted, since only the menu's position matters here.
  ASSERT_TRUE(contacts.ShowPicker(button, QRect(0, 0, 200, 300), 2, {}));
  auto* menu = button->findChild<QMenu*>();
  ASSERT_TRUE(menu);
  // With the window at (100, 100) as requested, this is x = 100 + 554 = 654 and y = 100 + 109 + 22
  // = 231.
  const QPoint under = button->mapToGlobal(QPoint(0, button->height()));
  EXPECT_EQ(menu->geometry().top(), under.y());
  // Its left edge is the button's, or as near as the screen lets it be.
  const int right = menu->screen()->geometry().right() + 1;
  EXPECT_EQ(menu->geometry().left(), std::min(under.x(), right - menu->width()));
  contacts.ClosePicker();
}

}  // namespace
