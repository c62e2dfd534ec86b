#include "ui/windows/ccMsgBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/SystemFonts.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/windowing/WindowTQR.h"

namespace {
constexpr int kWidth = 475;
constexpr int kHeight = 106;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& frame) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  // Outside text (a display's name, a server's answer) shows as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A capped description is cut at its lower edge, never centred.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(text);
  label->setGeometry(frame);
  return label;
}
}  // namespace

ccMsgBox::ccMsgBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ctnMsgBox"));
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::NoFocus);

  mIcon = new ApplicationIconCanvas(this);
  mIcon->setObjectName(QStringLiteral("cvsAppIcon"));
  mIcon->setGeometry(16, 15, 64, 64);
  mIcon->setFocusPolicy(Qt::NoFocus);

  mHeader = NewLabel(this, "lblHeader", QStringLiteral("lblHeader"), QRect(96, 15, 347, 17));
  QFont bold = mHeader->font();
  bold.setBold(true);
  mHeader->setFont(bold);

  mDescription =
      NewLabel(this, "lblDescription", QStringLiteral("lblDescription"), QRect(96, 40, 347, 14));
  mDescription->setFont(SystemFonts::Small());

  mDismiss = new QPushButton(QStringLiteral("OK"), this);
  mDismiss->setObjectName(QStringLiteral("btnDismiss"));
  mDismiss->setGeometry(363, 66, 80, 20);
  // Return presses it; it is no cancel button, so Escape does nothing.
  mDismiss->setDefault(true);
  connect(mDismiss, &QPushButton::clicked, this, &ccMsgBox::btnDismiss_Pressed);

  // Never shown nor read; it takes no focus, so Return always reaches the
  // button.
  mDescriptionTest = new QPlainTextEdit(this);
  mDescriptionTest->setObjectName(QStringLiteral("lblDescriptionTest"));
  mDescriptionTest->setGeometry(92, -20, 347, 14);
  mDescriptionTest->setFont(SystemFonts::Small());
  mDescriptionTest->setFrameStyle(QFrame::NoFrame);
  mDescriptionTest->setFocusPolicy(Qt::NoFocus);
  mDescriptionTest->hide();
}

void ccMsgBox::HandleOpening() {
  if (auto* host = qobject_cast<WindowTQR*>(window())) host->IncludeInWindowMenu = false;
}

void ccMsgBox::btnDismiss_Pressed() { window()->close(); }
