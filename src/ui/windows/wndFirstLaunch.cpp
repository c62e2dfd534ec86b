#include "ui/windows/wndFirstLaunch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CoreWhiteLabel.h"

wndFirstLaunch::wndFirstLaunch() {
  setWindowTitle(QStringLiteral("Welcome to Lumetra"));
  // A title bar and a close button, nothing to minimise or zoom.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(480, 370);
  auto* layout = new QVBoxLayout(this);
  cvsAppIcon = new QLabel(this);
  cvsAppIcon->setAlignment(Qt::AlignHCenter);
  auto* lblBigInfo = new QLabel(QStringLiteral("Welcome to Lumetra"), this);
  QFont big = lblBigInfo->font();
  big.setPointSize(20);
  big.setBold(true);
  lblBigInfo->setFont(big);
  auto* lblHelp = new QLabel(
      QStringLiteral(
          "Choose a display and resolution from the display icon in your menu bar. "
          "Resolutions needing confirmation automatically revert if you don\u2019t keep them.\n\n"
          "Open Settings to customize your menu and login options. Press "
          "Command-Option-Shift-K if the menu bar is crowded."),
      this);
  lblHelp->setWordWrap(true);
  for (QLabel* label : {lblBigInfo, lblHelp}) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
  }
  auto* btnSettings = new QPushButton(QStringLiteral("Settings\u2026"), this);
  auto* btnGetStarted = new QPushButton(QStringLiteral("Get Started"), this);
  btnGetStarted->setDefault(true);
  connect(btnSettings, &QPushButton::clicked, this, [this] {
    close();
    CoreWhiteLabel::ShowPreferencesWindow();
  });
  connect(btnGetStarted, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnSettings);
  buttons->addStretch();
  buttons->addWidget(btnGetStarted);
  layout->addWidget(cvsAppIcon);
  layout->addWidget(lblBigInfo);
  layout->addWidget(lblHelp);
  layout->addStretch();
  layout->addLayout(buttons);
}

void wndFirstLaunch::ConfigureControls() {
  cvsAppIcon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
}
