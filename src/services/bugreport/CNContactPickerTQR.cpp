/*
 * Runs a contacts presentation from the access question to the final notice to the listener.
 * showRelativeToRect claims the presentation by setting mPresentationOwner, asks through a
 * ContactsStoreTQR if the user has not decided, and goes on in ShowWhenAllowed. Since answers and
 * picker events can arrive late, each step checks again that owner, listener and store are still
 * those it began with. Every ending, failures included, passes through FinishPresentation, which
 * lets go of the store and the listener. The picker must be owned by a shared_ptr, because its
 * methods call shared_from_this.
 */
#include "services/bugreport/CNContactPickerTQR.h"

#include <QWidget>
#include <exception>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "platform/systemlog/SystemLog.h"
#include "platform/workspace/Workspace.h"

// ---- Store

ContactsStoreTQR::~ContactsStoreTQR() {
  // The pending request holds a bare pointer to this store, so it must be withdrawn before the
  // store goes.
  if (mDone && !RequestFinished) Platform::contacts().CancelAccessRequest();
}

void ContactsStoreTQR::Authorize(std::function<void()> done) {
  CoreBasicUI::DebugLogTQR(QStringLiteral("Requesting access to Contacts"));
  RequestFinished = false;
  WasGranted = false;
  // Put in place before asking, so that an answer given within the call already finds its
  // continuation.
  mDone = std::move(done);
  Platform::contacts().RequestAccess(
      [this](bool granted, const QString& error) { AnswerReceived(granted, error); });
}

void ContactsStoreTQR::AnswerReceived(bool granted, const QString& error) {
  CoreBasicUI::DebugLogTQR(QStringLiteral("Contact Access Request Status: ") +
                           (granted ? QStringLiteral("True") : QStringLiteral("False")));
  if (!error.isEmpty()) {
    Platform::workspace().Beep();
    CoreBasicUI::DebugLogTQR(error);
  }
  // Set before the continuation runs: if that drops the store, the destructor must not withdraw a
  // request already answered.
  RequestFinished = true;
  WasGranted = granted;
  // The continuation may drop this store: nothing of it is used afterwards.
  if (auto done = std::exchange(mDone, nullptr)) done();
}

// ---- Card texts

namespace CNContactModule {
QString FirstEMailTQR(const ContactCard& contact) {
  return contact.emailAddresses.isEmpty() ? QString() : contact.emailAddresses.first();
}

// For a person, "Dr", "Ann", "", "Lee" and "" give "Dr Ann Lee": empty parts are left out, so no
// double blanks arise.
QString DisplayNameTQR(const ContactCard& contact) {
  switch (contact.contactType) {
    case 1:
      return contact.organizationName;
    case 0: {
      QStringList parts;
      for (const QString& part : {contact.namePrefix, contact.givenName, contact.middleName,
                                  contact.familyName, contact.nameSuffix})
        if (!part.isEmpty()) parts << part;
      return parts.join(u' ');
    }
    default:
      CoreBasicUI::DebugLogTQR(QStringLiteral("contactType was unknown."));
      return {};
  }
}
}  // namespace CNContactModule

// ---- Picker

CNContactPickerTQR::~CNContactPickerTQR() {
  // Closes the picker without telling the listener: FinishPresentation needs shared_from_this,
  // which throws once the last owner is gone.
  if (mShown) Platform::contacts().ClosePicker();
}

// xInterface is public and a listener detaches by clearing it, while mPresentationOwner remembers
// who the presentation began for; only when both still match may the listener be called.
bool CNContactPickerTQR::IsCurrent(CNContactPickerInterfaceTQR* owner) const {
  return !HasBeenClosed && owner && mPresentationOwner == owner && xInterface == owner;
}

void CNContactPickerTQR::showRelativeToRect(const QRect& rect, QWidget* view, int edge) {
  if (mPresentationOwner || !xInterface) return;
  // A listener told of the end may drop its last reference to this picker; this one keeps the
  // object alive until the method returns.
  auto keep = shared_from_this();
  CNContactPickerInterfaceTQR* owner = xInterface;
  mPresentationOwner = owner;
  HasBeenClosed = false;
  mRect = rect;
  mView = view;
  mEdge = edge;
  try {
    ContactsService& contacts = Platform::contacts();
    if (!view || rect.isNull() || !contacts.Available()) return FinishUnlessShown(owner, false);
    const int status = contacts.AuthorizationStatus();
    // Any other status, such as a refusal, ends the presentation at once without asking again.
    if (status != ContactsAuthorization::kAuthorized &&
        status != ContactsAuthorization::kNotDetermined)
      return FinishUnlessShown(owner, false);
    Setup();
    std::shared_ptr<ContactsStoreTQR> store = xBook;
    if (!store) return FinishUnlessShown(owner, false);
    if (status == ContactsAuthorization::kNotDetermined) {
      // The waiting continuation must not keep the picker alive, so it holds a weak reference. The
      // bare store pointer serves only to be compared with xBook, never to be followed.
      std::weak_ptr<CNContactPickerTQR> self = weak_from_this();
      ContactsStoreTQR* asked = store.get();
      store->Authorize([self, owner, asked] {
        if (auto picker = self.lock()) picker->ShowWhenAllowed(owner, asked);
      });
      return;
    }
    ShowWhenAllowed(owner, store.get());
  } catch (const std::exception& e) {
    Platform::systemLog().Write(QStringLiteral("Could not present the Contacts picker: ") +
                                FailureMessage(e));
    FinishUnlessShown(owner, false);
  }
}

void CNContactPickerTQR::ShowWhenAllowed(CNContactPickerInterfaceTQR* owner,
                                         ContactsStoreTQR* store) {
  auto keep = shared_from_this();
  bool presented = false;
  try {
    // The wait may have been long: the listener may have detached, the view may be gone (mView is
    // then null) or a later presentation may have its own store. The permission is read anew
    // rather than taken from the store's answer.
    if (IsCurrent(owner) && xBook.get() == store &&
        Platform::contacts().AuthorizationStatus() == ContactsAuthorization::kAuthorized && mView) {
      std::weak_ptr<CNContactPickerTQR> self = weak_from_this();
      ContactsService::PickerEvents events;
      events.contactSelected = [self](const ContactCard& card) {
        if (auto picker = self.lock()) picker->DidSelectContact(card);
      };
      events.propertySelected = [self] {
        if (auto picker = self.lock()) picker->DidSelectContactProperty();
      };
      events.closed = [self] {
        if (auto picker = self.lock()) {
          // Cleared first, so that neither Close nor the destructor asks to close a picker that
          // has closed by itself.
          picker->mShown = false;
          picker->DidClose();
        }
      };
      presented = Platform::contacts().ShowPicker(mView, mRect, mEdge, std::move(events));
      mShown = presented;
    }
  } catch (const std::exception& e) {
    Platform::systemLog().Write(QStringLiteral("Could not present the Contacts picker: ") +
                                FailureMessage(e));
  }
  // An exception or a failed check leaves presented false, so both end the presentation here and
  // the listener is not left waiting.
  FinishUnlessShown(owner, presented);
}

void CNContactPickerTQR::FinishUnlessShown(CNContactPickerInterfaceTQR* owner, bool presented) {
  // The owner is compared so that a late failure cannot end a presentation that has since passed
  // to another listener.
  if (!presented && mPresentationOwner == owner) FinishPresentation();
}

void CNContactPickerTQR::Setup() {
  if (mPresentationOwner && !HasBeenClosed && xInterface == mPresentationOwner && !xBook)
    xBook = std::make_shared<ContactsStoreTQR>();
}

void CNContactPickerTQR::DidSelectContact(const ContactCard& contact) {
  auto keep = shared_from_this();
  CNContactPickerInterfaceTQR* owner = mPresentationOwner;
  // Owner and store are noted before the fetch and compared again after it, so a card fetched for
  // a presentation that has ended meanwhile is dropped.
  std::shared_ptr<ContactsStoreTQR> store = xBook;
  if (!IsCurrent(owner) || contact.identifier.isEmpty() || !store) return;
  ContactsService& contacts = Platform::contacts();
  if (!contacts.Available() || contacts.AuthorizationStatus() != ContactsAuthorization::kAuthorized)
    return;
  QStringList keys;
  for (const QString& key : contacts.AllFetchKeys())
    if (key != ContactKeys::kNote) keys << key;
  QString error;
  const QList<ContactCard> found = contacts.UnifiedContacts({contact.identifier}, keys, &error);
  // A failed fetch is logged and signalled by a beep but does not end the presentation; the
  // listener still hears of the end when the picker closes.
  if (!error.isEmpty()) {
    CoreBasicUI::DebugLogTQR(error);
    Platform::workspace().Beep();
    return;
  }
  if (found.isEmpty()) return;
  if (IsCurrent(owner) && xBook == store) owner->ContactSelected(found.first());
}

void CNContactPickerTQR::FinishPresentation() {
  if (HasBeenClosed) return;
  auto keep = shared_from_this();
  // Marked closed before anything else is let go, so a nested call, for instance from the
  // listener, returns at the top.
  HasBeenClosed = true;
  CNContactPickerInterfaceTQR* owner = std::exchange(mPresentationOwner, nullptr);
  xBook.reset();
  if (owner && xInterface == owner) {
    // Detached before the call, so the listener is not told twice; one that detached earlier or
    // was replaced is not told at all.
    xInterface = nullptr;
    owner->ContactPickerClosed();
  }
}

void CNContactPickerTQR::Close() {
  if (HasBeenClosed) return;
  // Comes before the picker is closed: a closed event raised by ClosePicker then finds the
  // presentation finished and does nothing more.
  FinishPresentation();
  if (mShown) {
    mShown = false;
    Platform::contacts().ClosePicker();
  }
}
