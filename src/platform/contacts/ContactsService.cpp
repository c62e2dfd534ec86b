/*
 * Serves contact cards from one of two backends: one builds a single card from the account's
 * passwd entry and offers it in a popup menu, the other plays scripted answers and records the
 * calls. Both fetch through Matching, which filters cards by identifier and strips the fields not
 * asked for. Callbacks that wait for the event loop hold a weak reference to a token and do
 * nothing once it has expired.
 */
#include "platform/contacts/ContactsService.h"

#include <pwd.h>
#include <unistd.h>

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ServiceSlot.h"

namespace {

// A name added here also needs a line in Restricted, or it would be offered but never filled.
const QStringList kAllKeys = {
    QStringLiteral("identifier"),     QStringLiteral("contactType"),
    QStringLiteral("namePrefix"),     QStringLiteral("givenName"),
    QStringLiteral("middleName"),     QStringLiteral("familyName"),
    QStringLiteral("nameSuffix"),     QStringLiteral("organizationName"),
    QStringLiteral("emailAddresses"), ContactKeys::kNote,
};

// The card with only the fields asked for.
ContactCard Restricted(const ContactCard& card, const QStringList& keys) {
  // A field that was not asked for stays empty, which looks the same as a field the card has
  // empty.
  ContactCard out;
  out.identifier = card.identifier;
  out.contactType = card.contactType;
  auto take = [&](const char* key, QString ContactCard::*field) {
    if (keys.contains(QLatin1String(key))) out.*field = card.*field;
  };
  take("namePrefix", &ContactCard::namePrefix);
  take("givenName", &ContactCard::givenName);
  take("middleName", &ContactCard::middleName);
  take("familyName", &ContactCard::familyName);
  take("nameSuffix", &ContactCard::nameSuffix);
  take("organizationName", &ContactCard::organizationName);
  take("note", &ContactCard::note);
  // Handled apart because take accepts only QString members and this one is a list.
  if (keys.contains(QLatin1String("emailAddresses"))) out.emailAddresses = card.emailAddresses;
  return out;
}

// The result follows the order of cards, not of identifiers: cards a, b asked for as b, a, b give
// a, b. Unknown identifiers are skipped without an error.
QList<ContactCard> Matching(const QList<ContactCard>& cards, const QStringList& identifiers,
                            const QStringList& keys) {
  QList<ContactCard> found;
  for (const ContactCard& card : cards)
    if (identifiers.contains(card.identifier)) found << Restricted(card, keys);
  return found;
}

}  // namespace

// ---- Linux

struct LinuxContacts::State {
  // The menu deletes itself on closing; QPointer then turns null instead of dangling.
  QPointer<QMenu> menu;
  // Only the token's lifetime matters, not its value.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

LinuxContacts::LinuxContacts() : d(std::make_unique<State>()) {}
LinuxContacts::~LinuxContacts() { ClosePicker(); }

ContactCard LinuxContacts::MeCard() {
  ContactCard card;
  card.identifier = QStringLiteral("me");
  card.contactType = 0;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // A return of 0 with found still null means the account has no entry. The strings point into
  // buffer, so the name is copied out before returning; on any failure it stays empty.
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
    // The GECOS field's first member is the full name.
    const QString gecos = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "");
    // The whole name goes into givenName, unsplit: "Full Name,Room 4" gives "Full Name".
    card.givenName = gecos.section(u',', 0, 0).trimmed();
  }
  return card;
}

void LinuxContacts::RequestAccess(std::function<void(bool, const QString&)> answer) {
  std::weak_ptr<int> alive = d->alive;
  QTimer::singleShot(0, [alive, answer] {
    if (!alive.expired() && answer) answer(true, QString());
  });
}

// Nothing else owns the old token, so replacing it expires the weak references at once.
void LinuxContacts::CancelAccessRequest() { d->alive = std::make_shared<int>(0); }

bool LinuxContacts::ShowPicker(QWidget* anchor, const QRect& rect, int edge, PickerEvents events) {
  ClosePicker();
  if (!anchor) return false;
  const ContactCard me = MeCard();
  auto* menu = new QMenu(anchor);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* choice =
      menu->addAction(me.givenName.isEmpty() ? QStringLiteral("(no full name)") : me.givenName);
  choice->setEnabled(!me.givenName.isEmpty());
  d->menu = menu;
  // Taken after ClosePicker has renewed the token; a reference from before would already be
  // expired and no event would arrive.
  std::weak_ptr<int> alive = d->alive;
  QObject::connect(choice, &QAction::triggered, menu, [alive, events, me] {
    if (!alive.expired() && events.contactSelected) events.contactSelected(me);
  });
  // The menu hides before its action fires: the closing goes after it.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [this, alive, events] {
    // This may run after the backend is gone, so the token is tested before this is touched. If
    // the contactSelected handler called ClosePicker, closed is not raised.
    QTimer::singleShot(0, [this, alive, events] {
      if (alive.expired()) return;
      // Cleared before closed runs, because its handler may open a new picker and store that menu
      // here.
      d->menu.clear();
      if (events.closed) events.closed();
    });
  });
  // A popover's rectangle may reach far past its anchor (the form asks for
  // 200 x 300 at a 26-point button); a Linux popup opens under the part that
  // is the anchor, whatever edge the popover would have used.
  Q_UNUSED(edge);
  // With a 26 x 26 anchor and a 200 x 300 rect at its origin, the overlap is 26 x 26 and the menu
  // opens at (0, 26). A rect wholly outside the anchor is used as given.
  QRect shown = rect.intersected(anchor->rect());
  if (shown.isEmpty()) shown = rect;
  const QPoint at(shown.left(), shown.top() + shown.height());
  menu->popup(anchor->mapToGlobal(at));
  return true;
}

void LinuxContacts::ClosePicker() {
  // A new token: nothing of the old picker reaches its owner any more.
  d->alive = std::make_shared<int>(0);
  // close() still emits aboutToHide, but the call it queues finds its token expired.
  if (d->menu) d->menu->close();
  d->menu.clear();
}

QStringList LinuxContacts::AllFetchKeys() const { return kAllKeys; }

QList<ContactCard> LinuxContacts::UnifiedContacts(const QStringList& identifiers,
                                                  const QStringList& keys, QString* error) {
  if (error) error->clear();
  return Matching({MeCard()}, identifiers, keys);
}

// ---- Simulated

SimulatedContacts::SimulatedContacts() = default;
SimulatedContacts::~SimulatedContacts() = default;

void SimulatedContacts::RequestAccess(std::function<void(bool, const QString&)> answer) {
  ++accessRequests;
  mPendingAnswer = std::move(answer);
  if (!answerAutomatically) return;
  std::weak_ptr<int> alive = mAlive;
  // The token expires only with this object. A request cancelled or answered by hand in the
  // meantime is caught by DeliverAccessAnswer, which finds nothing pending.
  QTimer::singleShot(0, [this, alive] {
    if (!alive.expired()) DeliverAccessAnswer();
  });
}

void SimulatedContacts::CancelAccessRequest() {
  if (!mPendingAnswer) return;
  ++cancelledRequests;
  mPendingAnswer = nullptr;
}

bool SimulatedContacts::DeliverAccessAnswer() {
  if (!mPendingAnswer) return false;
  status = grantOnRequest ? ContactsAuthorization::kAuthorized : ContactsAuthorization::kDenied;
  // Status is set and the pending answer emptied before the call, so the handler sees the new
  // status and may ask again.
  auto answer = std::exchange(mPendingAnswer, nullptr);
  answer(grantOnRequest, requestError);
  return true;
}

bool SimulatedContacts::ShowPicker(QWidget*, const QRect& rect, int edge, PickerEvents events) {
  if (showFails) return false;
  ++pickersShown;
  lastRect = rect;
  lastEdge = edge;
  mPicker = std::move(events);
  mPickerShown = true;
  return true;
}

void SimulatedContacts::ClosePicker() {
  if (!mPickerShown) return;
  ++pickersClosed;
  mPickerShown = false;
  mPicker = {};
}

bool SimulatedContacts::ChooseContact(const ContactCard& card) {
  if (!mPickerShown) return false;
  // Works on a copy: the handler may call ClosePicker, which resets mPicker and would destroy the
  // function while it runs. The picker stays shown until it is dismissed or closed.
  PickerEvents events = mPicker;
  if (events.contactSelected) events.contactSelected(card);
  return true;
}

bool SimulatedContacts::ChooseProperty() {
  if (!mPickerShown) return false;
  PickerEvents events = mPicker;
  if (events.propertySelected) events.propertySelected();
  return true;
}

bool SimulatedContacts::DismissPicker() {
  if (!mPickerShown) return false;
  // The state is reset first so that the closed handler can show another picker. pickersClosed
  // does not count this, only ClosePicker calls on a shown picker.
  PickerEvents events = std::exchange(mPicker, {});
  mPickerShown = false;
  if (events.closed) events.closed();
  return true;
}

QStringList SimulatedContacts::AllFetchKeys() const { return kAllKeys; }

QList<ContactCard> SimulatedContacts::UnifiedContacts(const QStringList& identifiers,
                                                      const QStringList& keys, QString* error) {
  // Recorded even when the fetch is scripted to fail.
  lastFetchKeys = keys;
  if (error) *error = fetchError;
  if (!fetchError.isEmpty()) return {};
  return Matching(cards, identifiers, keys);
}

namespace Platform {
ContactsService& contacts() { return *ServiceSlot<ContactsService, SimulatedContacts>(); }
void SetContacts(std::unique_ptr<ContactsService> service) {
  ServiceSlot<ContactsService, SimulatedContacts>() = std::move(service);
}
}  // namespace Platform
