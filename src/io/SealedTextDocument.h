#pragma once
// A text document that reads nothing its text names. Qt's own document
// opens any local file that a picture, a style sheet, an @import or a
// background of a page names (a FIFO there blocks the reader, /dev/zero
// never ends). This one takes every resource from its loader, when it has
// one, and from nowhere else; a picture it is given none for is a blank
// pixel, as Qt would read the name of a missing one as a file. Usable on any
// thread.

#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <functional>

class SealedTextDocument : public QTextDocument {
 public:
  using Loader = std::function<QVariant(int type, const QUrl& name)>;
  explicit SealedTextDocument(QObject* parent = nullptr, Loader loader = {});
  // Nothing is asked of the loader from now on (its owner is going).
  void Detach() { mLoader = nullptr; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  Loader mLoader;
};
