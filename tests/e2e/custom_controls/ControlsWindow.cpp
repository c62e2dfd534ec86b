// A window holding one of each custom control, for the end-to-end screenshot.
// Built with the tests only; the product has no such window. "--dark" shows it
// with a dark palette.

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <memory>

#include "platform/PlatformServices.h"
#include "ui/controls/AlertCanvas.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/ImageResources.h"
#include "ui/controls/PopupMenuTQR.h"
#include "ui/controls/TexturedButtonTQR.h"
#include "ui/controls/UtilityButtonBar.h"

namespace {

PictureTQRRef AlertPicture() {
  return std::make_shared<PictureTQR>(
      ImageResources::Image(QStringLiteral("picModernAlert16px")),
      ImageResources::Image(QStringLiteral("picModernAlert16px2x")));
}

// The window becomes the parent and deletes the control with itself, so a caller may drop the
// returned pointer. Control needs a constructor that takes the parent widget.
template <class Control>
Control* Place(QWidget& window, int x, int y, int width, int height) {
  auto* control = new Control(&window);
  control->setGeometry(x, y, width, height);
  return control;
}

TexturedButtonTQR* Button(QWidget& window, int x, int y, int width, int height,
                          const QString& caption) {
  auto* button = Place<TexturedButtonTQR>(window, x, y, width, height);
  button->SetCaption(caption);
  return button;
}

// A bar made here is 22 high with four borders; what kind of bar it is depends on the flags the
// caller sets afterwards.
UtilityButtonBar* Bar(QWidget& window, int x, int y, int width, const QString& caption) {
  auto* bar = Place<UtilityButtonBar>(window, x, y, width, 22);
  bar->SetCaption(caption);
  bar->HasTopBorder = bar->HasBottomBorder = bar->HasLeftBorder = bar->HasRightBorder = true;
  bar->SetBorderColor(QColor(0xB0B0B0));
  return bar;
}

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2D2D2D));
  p.setColor(QPalette::WindowText, QColor(0xEEEEEE));
  // Has to follow the line above: setting a role without a group sets it for all groups and would
  // overwrite the disabled colour.
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E6E6E));
  p.setColor(QPalette::Base, QColor(0x1E1E1E));
  p.setColor(QPalette::Text, QColor(0xEEEEEE));
  p.setColor(QPalette::PlaceholderText, QColor(0xA0A0A0));
  p.setColor(QPalette::Button, QColor(0x3A3A3A));
  p.setColor(QPalette::ButtonText, QColor(0xEEEEEE));
  p.setColor(QPalette::Highlight, QColor(0x0058D0));
  p.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The arguments are read through the application object, so it has to exist first.
  if (app.arguments().contains(QStringLiteral("--dark"))) QApplication::setPalette(DarkPalette());
  // The real backends of what the controls use: temporary pages, messages,
  // links and the palette's appearance.
  const QList<Platform::Service> used = {
      Platform::Service::SpecialFolders, Platform::Service::PlainMessageBox,
      Platform::Service::AppLauncher, Platform::Service::Appearance};
  // Installs the listed services and leaves the others as they are. This comes before the first
  // control is made, so each finds its backend in place.
  for (const Platform::ServiceEntry& entry : Platform::Services())
    if (used.contains(entry.service)) entry.installReal();

  // Declared after the application, so the window and the controls it owns are destroyed while the
  // application still exists, as Qt widgets need.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Lumetra controls"));
  // The controls sit at fixed coordinates, so the size is fixed too. The furthest right edge is 10
  // + 540 = 550 and the lowest is 185 + 130 = 315, both inside 560 by 330.
  window.setFixedSize(560, 330);

  Place<ApplicationIconCanvas>(window, 10, 10, 64, 64);
  Place<AlertCanvas>(window, 90, 34, 16, 16);
  auto* check = Place<CheckboxTQR>(window, 120, 30, 220, 24);
  check->setText(QStringLiteral("Single-event check box"));
  check->SetValue(true);

  Button(window, 10, 90, 120, 23, QStringLiteral("Textured"));
  Button(window, 140, 90, 120, 23, QStringLiteral("Dark look"))->SetDarkButton(true);
  Button(window, 270, 90, 120, 23, QStringLiteral("Pressed"))->SetDrawPressed(true);
  Button(window, 400, 92, 80, 20, QStringLiteral("Small"));

  auto* utility = Bar(window, 10, 130, 140, QStringLiteral("Utility"));
  utility->IsButton = true;
  utility->SetIcon(AlertPicture());
  Bar(window, 160, 130, 140, QStringLiteral("Popup look"))->IsPopupButton = true;
  // Placed directly, because Bar() would force a height of 22 and add borders and a caption.
  auto* resizer = Place<UtilityButtonBar>(window, 10, 162, 540, 14);
  resizer->IsResizerHandle = true;

  auto* viewer = Place<HTMLViewerTQR>(window, 10, 185, 260, 130);
  viewer->LoadTemporaryPageTQR(
      QStringLiteral("<h3>HTML viewer</h3><p>A temporary page with an "
                     "<a href=\"https://example.org/\">https link</a>.</p>"));

  auto* popup = Place<PopupMenuTQR>(window, 290, 185, 250, 26);
  // The three rows cover a picture with a second text, a second text alone, and neither.
  popup->AddRowWithTagTQR(QStringLiteral("Native resolution"), 1, AlertPicture(),
                          QStringLiteral("2560 x 1440 at 60 Hz"));
  popup->AddRowWithTagTQR(QStringLiteral("Half size"), 2, nullptr,
                          QStringLiteral("1280 x 720, scaled"));
  popup->AddRowWithTagTQR(QStringLiteral("Plain row"), 3, nullptr, QString());
  popup->SetPopupSelectionTQR(1, true, 0, false);

  window.show();
  return app.exec();
}
