#pragma once
// One presentation of the contacts picker for one listener: checks that the
// contacts can be read and that the user allowed it (asking once when the
// user has not decided), shows the picker, fetches the chosen card again with
// its details and tells the listener exactly once that the presentation ended.
//
// The wait for the user's access answer does not block: the presentation goes
// on when the answer arrives, after checking that it is still current, so a
// listener that detached meanwhile is never called.

#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>

#include "platform/contacts/ContactsService.h"

class QWidget;

class CNContactPickerInterfaceTQR {
 public:
  virtual ~CNContactPickerInterfaceTQR() = default;
  // A card was chosen; it holds every field but the note.
  virtual void ContactSelected(const ContactCard& contact) = 0;
  // The presentation ended: closed, never shown, or failed.
  virtual void ContactPickerClosed() = 0;
};

// The store of one presentation: asks for access and records the answer.
class ContactsStoreTQR {
 public:
  ContactsStoreTQR() = default;
  // Withdraws a request still waiting for its answer.
  ~ContactsStoreTQR();
  // Logs, asks, and calls done once the answer has been recorded.
  void Authorize(std::function<void()> done);
  bool RequestFinished = false;
  bool WasGranted = false;

 private:
  void AnswerReceived(bool granted, const QString& error);
  std::function<void()> mDone;
};

namespace CNContactModule {
// The first e-mail address, or empty text.
QString FirstEMailTQR(const ContactCard& contact);
// An organisation's name, or the person's non-empty name parts joined by
// blanks; unknown types log "contactType was unknown." and give empty text.
QString DisplayNameTQR(const ContactCard& contact);
}  // namespace CNContactModule

class CNContactPickerTQR : public std::enable_shared_from_this<CNContactPickerTQR> {
 public:
  CNContactPickerTQR() = default;
  ~CNContactPickerTQR();

  // Starts a presentation for xInterface unless one is running or no listener
  // is set. rect is in view's coordinates; edge 2 is its right side.
  void showRelativeToRect(const QRect& rect, QWidget* view, int edge);
  // Ends the presentation (telling a still attached listener) and closes the
  // picker.
  void Close();

  CNContactPickerInterfaceTQR* xInterface = nullptr;
  bool HasBeenClosed = false;
  std::shared_ptr<ContactsStoreTQR> xBook;

  // The picker's events.
  void DidSelectContact(const ContactCard& contact);
  void DidSelectContactProperty() {}
  void DidClose() { FinishPresentation(); }

 private:
  void Setup();
  bool IsCurrent(CNContactPickerInterfaceTQR* owner) const;
  // After the access question (or at once): shows the picker when the
  // presentation is still this one and access is granted.
  void ShowWhenAllowed(CNContactPickerInterfaceTQR* owner, ContactsStoreTQR* store);
  void FinishUnlessShown(CNContactPickerInterfaceTQR* owner, bool presented);
  void FinishPresentation();

  CNContactPickerInterfaceTQR* mPresentationOwner = nullptr;
  QRect mRect;
  QPointer<QWidget> mView;
  int mEdge = 2;
  bool mShown = false;
};
