#pragma once
// The user's contacts: whether they can be read, the user's consent, the
// picker shown next to a control, and the fetch of a chosen card with the
// fields asked for.
//
// Every call and every answer happens on the main thread. Answers (access,
// the picker's choice and its closing) always come later through the event
// loop, never inside the call that asked, so the asker can go away while it
// waits: it detaches by calling CancelAccessRequest / ClosePicker.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Authorisation status in the contacts framework's numbering.
namespace ContactsAuthorization {
inline constexpr int kNotDetermined = 0;
inline constexpr int kRestricted = 1;
inline constexpr int kDenied = 2;
inline constexpr int kAuthorized = 3;
}  // namespace ContactsAuthorization

// One card. contactType: 0 person, 1 organisation, anything else unknown.
struct ContactCard {
  QString identifier;
  int contactType = 0;
  QString namePrefix;
  QString givenName;
  QString middleName;
  QString familyName;
  QString nameSuffix;
  QString organizationName;
  QStringList emailAddresses;  // in the card's order; labels are not kept
  QString note;
};

// The field names a fetch may ask for.
namespace ContactKeys {
inline const QString kNote = QStringLiteral("note");
}  // namespace ContactKeys

class ContactsService {
 public:
  struct PickerEvents {
    std::function<void(const ContactCard& card)> contactSelected;
    std::function<void()> propertySelected;
    std::function<void()> closed;
  };

  virtual ~ContactsService() = default;
  virtual bool Available() const = 0;
  virtual int AuthorizationStatus() const = 0;
  // Asks the user for access; answer(granted, error) follows once (error empty
  // when none) unless CancelAccessRequest comes first.
  virtual void RequestAccess(std::function<void(bool granted, const QString& error)> answer) = 0;
  virtual void CancelAccessRequest() = 0;
  // Shows the picker anchored to rect of anchor at the preferred edge (0 min-x,
  // 1 min-y, 2 max-x, 3 max-y). False when nothing could be shown; then no
  // event follows. One picker at a time: a new one replaces the old silently.
  virtual bool ShowPicker(QWidget* anchor, const QRect& rect, int edge, PickerEvents events) = 0;
  // Closes the picker without raising closed.
  virtual void ClosePicker() = 0;
  // Every field name a fetch can ask for, in the service's order.
  virtual QStringList AllFetchKeys() const = 0;
  // The unified cards with these identifiers, only the fields in keys filled
  // (the identifier and type always). On failure error is set.
  virtual QList<ContactCard> UnifiedContacts(const QStringList& identifiers,
                                             const QStringList& keys, QString* error) = 0;
};

// Linux keeps no address book of its own: the one card is the user's own, its
// name the full name of the account's passwd entry, with no e-mail address.
// Reading one's own entry needs no consent, so access is always granted.
class LinuxContacts : public ContactsService {
 public:
  LinuxContacts();
  ~LinuxContacts() override;
  bool Available() const override { return true; }
  int AuthorizationStatus() const override { return ContactsAuthorization::kAuthorized; }
  void RequestAccess(std::function<void(bool, const QString&)> answer) override;
  void CancelAccessRequest() override;
  bool ShowPicker(QWidget* anchor, const QRect& rect, int edge, PickerEvents events) override;
  void ClosePicker() override;
  QStringList AllFetchKeys() const override;
  QList<ContactCard> UnifiedContacts(const QStringList& identifiers, const QStringList& keys,
                                     QString* error) override;
  // The card of the account (from passwd's GECOS field up to the first comma).
  static ContactCard MeCard();

 private:
  struct State;
  std::unique_ptr<State> d;
};

// The test twin: availability, status, the access answer, the cards and
// failures are scripted; what was asked is recorded; the user's actions in the
// picker are played by the test.
class SimulatedContacts : public ContactsService {
 public:
  SimulatedContacts();
  ~SimulatedContacts() override;
  bool Available() const override { return available; }
  int AuthorizationStatus() const override { return status; }
  void RequestAccess(std::function<void(bool, const QString&)> answer) override;
  void CancelAccessRequest() override;
  bool ShowPicker(QWidget* anchor, const QRect& rect, int edge, PickerEvents events) override;
  void ClosePicker() override;
  QStringList AllFetchKeys() const override;
  QList<ContactCard> UnifiedContacts(const QStringList& identifiers, const QStringList& keys,
                                     QString* error) override;

  // Answers the pending access request now (status becomes authorised or
  // denied); false when none is pending.
  bool DeliverAccessAnswer();
  bool AccessRequestPending() const { return static_cast<bool>(mPendingAnswer); }
  // The user's actions in the shown picker; false when no picker is shown.
  // The card the user chose, as the picker shows it (it need not be among
  // cards any more).
  bool ChooseContact(const ContactCard& card);
  bool ChooseProperty();
  bool DismissPicker();
  bool PickerShown() const { return mPickerShown; }

  bool available = true;
  int status = ContactsAuthorization::kAuthorized;
  // The answer the user gives when asked, and an error to go with it.
  bool grantOnRequest = true;
  QString requestError;
  // When set, the answer comes by itself on the next turn of the event loop.
  bool answerAutomatically = false;
  // The "me" card and the others.
  QList<ContactCard> cards;
  // Fetches fail with this description.
  QString fetchError;
  bool showFails = false;

  // Records.
  int accessRequests = 0;
  int cancelledRequests = 0;
  int pickersShown = 0;
  int pickersClosed = 0;
  QRect lastRect;
  int lastEdge = -1;
  QStringList lastFetchKeys;

 private:
  std::function<void(bool, const QString&)> mPendingAnswer;
  PickerEvents mPicker;
  bool mPickerShown = false;
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

namespace Platform {
// The simulated backend until start-up installs the real one.
ContactsService& contacts();
void SetContacts(std::unique_ptr<ContactsService> service);
}  // namespace Platform
