#include "ui/windows/wndAbout.h"

#include <QLabel>
#include <QVBoxLayout>

#include "BuildInfo.h"

wndAbout::wndAbout() {
  setWindowTitle(QString::fromUtf8(BuildInfo::kProductName));
  auto* layout = new QVBoxLayout(this);
  for (const QString& text : {QString::fromUtf8(BuildInfo::kProductLabel),
                              QStringLiteral("Version %1").arg(BuildInfo::kVersion)}) {
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
  }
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
