#include "ui/windows/wndAbout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "BuildInfo.h"
#include "app/ExtensionRectControl.h"
#include "base/Scheduler.h"
#include "foundation/GlobalLocalization.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/windows/MsgBoxTQR.h"

namespace {
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& frame,
                 bool small, bool wrap) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(wrap);
  if (small) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
  }
  label->setText(text);
  label->setGeometry(frame);
  return label;
}

constexpr QSize kContentSize(284, 226);
constexpr QRect kNameFrame(24, 84, 236, 18);
constexpr QRect kVersionFrame(20, 109, 240, 14);
constexpr QRect kInfoFrame(20, 131, 240, 42);
constexpr QRect kCopyrightFrame(20, 180, 240, 26);
}  // namespace

// The fonts here are not the ones the frames were drawn for: each label
// takes the height its text needs, one grown pushes the next down by as much
// as keeps the designed gap, and the window grows to keep its bottom margin.
void wndAbout::StackLabels() {
  const std::pair<QLabel*, QRect> frames[] = {{mName, kNameFrame},
                                              {mVersion, kVersionFrame},
                                              {mInfo, kInfoFrame},
                                              {mCopyright, kCopyrightFrame}};
  int bottom = 0;
  int designedBottom = 0;
  for (const auto& [label, frame] : frames) {
    const int top = std::max(frame.top(), bottom + frame.top() - designedBottom);
    label->setGeometry(frame.left(), top, frame.width(),
                       ExtensionRectControl::GetBestHeightTQR(label));
    bottom = label->y() + label->height();
    designedBottom = frame.top() + frame.height();
  }
  mContent->setFixedSize(
      kContentSize.width(),
      std::max(kContentSize.height(), bottom + kContentSize.height() - designedBottom));
  // The window takes the content's size now, before it is mapped.
  if (layout()) layout()->activate();
}

wndAbout::wndAbout() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString());
  auto* content = new QWidget(this);
  mContent = content;
  content->setFixedSize(kContentSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(content);

  mIcon = new ApplicationIconCanvas(content);
  mIcon->setObjectName(QStringLiteral("cvsAppIcon"));
  mIcon->setGeometry(110, 8, 64, 64);
  mIcon->setFocusPolicy(Qt::NoFocus);
  mName = NewLabel(content, "lblAppName", QStringLiteral("AppName"), kNameFrame, false, false);
  QFont bold = mName->font();
  bold.setBold(true);
  mName->setFont(bold);
  mVersion =
      NewLabel(content, "lblAppVersion", QStringLiteral("Version ^0"), kVersionFrame, true, false);
  mInfo = NewLabel(content, "lblAppInfo", QStringLiteral("SMALL\rAPP\rDESCRIPTION"), kInfoFrame,
                   true, true);
  mCopyright = NewLabel(content, "lblCopyright", QStringLiteral("AppCopyright"), kCopyrightFrame,
                        true, true);
  StackLabels();
}

QString wndAbout::kLocal_Version(const QString&) { return QStringLiteral("Version ^0"); }

QString wndAbout::CopyrightText() {
  return QStringLiteral("Copyright \u00A9 [THIS_YEAR] Tesmer Software, Inc. All rights reserved.");
}

QString wndAbout::CopyrightForYear(const QString& copyright, int year) {
  QString text = copyright;
  return text.replace(QStringLiteral("[THIS_YEAR]"),
                      QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')));
}

void wndAbout::Opening() {
  const QDateTime now = Scheduler::CurrentClock().CurrentDateTime().toLocalTime();
  IncludeInWindowMenu = false;
  mVersion->setText(GlobalLocalization::LocalizeTQR(kLocal_Version(QString()),
                                                    {QString::fromUtf8(BuildInfo::kVersion)}));
  mName->setText(QString::fromUtf8(BuildInfo::kProductLabel));
  mCopyright->setText(CopyrightForYear(CopyrightText(), now.date().year()));
  mInfo->setText(QStringLiteral(
      "Choose precise display resolutions, refresh rates and HiDPI scaling from the system "
      "tray."));
  StackLabels();
}

bool wndAbout::KeyDown(const QString& key) {
  if (key.isEmpty() || key.at(0).unicode() != 27) return false;
  close();
  return true;
}

void wndAbout::keyPressEvent(QKeyEvent* event) {
  const QString key = event->key() == Qt::Key_Escape ? QString(QChar(27)) : event->text();
  if (KeyDown(key)) return;
  WindowTQR::keyPressEvent(event);
}

void wndAbout::ShowShared() {
  if (auto* about = Windowing::FirstOpenWindow<wndAbout>()) {
    about->Show(QString(), false);
    return;
  }
  auto* about = new wndAbout();
  CoreBasicUI::PlaceCentredTQR(about);
  about->SetAnimationStyle(1);
  about->Show(QString(), false);
}
