#include "ui/windows/wndAbout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "BuildInfo.h"
#include "app/SystemFonts.h"
#include "base/Scheduler.h"
#include "foundation/GlobalLocalization.h"
#include "ui/controls/ApplicationIconCanvas.h"

namespace {
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int designedHeight,
                 bool small, bool wrap) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(wrap);
  if (small) label->setFont(SystemFonts::Small());
  label->setText(text);
  // As tall as designed at least, taller where the text needs it.
  label->setMinimumHeight(designedHeight);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(wrap);
  label->setSizePolicy(policy);
  return label;
}

constexpr QSize kContentSize(284, 226);
// The column of texts: 240 wide from 20 in, the product label at 84, the
// copyright's bottom 20 above the window's.
constexpr QMargins kColumnMargins(20, 84, 24, 20);
}  // namespace

// The fonts here are not the ones the design was drawn for: the column's
// layout gives each label the height its text needs at its width, keeps the
// designed gaps, and the window grows to keep the bottom margin.
void wndAbout::FitContent() {
  mContent->layout()->activate();
  // The window takes the content's size now, before it is mapped.
  layout()->activate();
}

wndAbout::wndAbout() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString());
  // Without a parent window: centred on the main screen, as its texts sized it.
  CentredWhenShown = true;
  auto* content = new QWidget(this);
  mContent = content;
  content->setFixedWidth(kContentSize.width());
  content->setMinimumHeight(kContentSize.height());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(content);

  mIcon = new ApplicationIconCanvas(content);
  mIcon->setObjectName(QStringLiteral("cvsAppIcon"));
  mIcon->setGeometry(110, 8, 64, 64);
  mIcon->setFocusPolicy(Qt::NoFocus);
  mName = NewLabel(content, "lblAppName", QStringLiteral("AppName"), 18, false, false);
  QFont bold = mName->font();
  bold.setBold(true);
  mName->setFont(bold);
  // Designed 4 further in than the texts below, centred in what is left.
  mName->setContentsMargins(4, 0, 0, 0);
  mVersion = NewLabel(content, "lblAppVersion", QStringLiteral("Version ^0"), 14, true, false);
  mInfo =
      NewLabel(content, "lblAppInfo", QStringLiteral("SMALL\rAPP\rDESCRIPTION"), 42, true, true);
  mCopyright = NewLabel(content, "lblCopyright", QStringLiteral("AppCopyright"), 26, true, true);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kColumnMargins);
  column->setSpacing(0);
  column->addWidget(mName);
  column->addSpacing(7);
  column->addWidget(mVersion);
  column->addSpacing(8);
  column->addWidget(mInfo);
  column->addSpacing(7);
  column->addWidget(mCopyright);
  // What the texts leave free goes below the copyright.
  column->addStretch();
  FitContent();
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
  FitContent();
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
  about->SetAnimationStyle(1);
  about->Show(QString(), false);
}
