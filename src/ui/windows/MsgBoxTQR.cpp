#include "ui/windows/MsgBoxTQR.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/ExtensionRectControl.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/CorePreferences.h"
#include "foundation/UniversalExtension.h"
#include "ui/windowing/TextFit.h"
#include "ui/windows/ccMsgBox.h"
#include "ui/windows/wndMsgBox.h"

namespace CoreBasicUI {

namespace {
constexpr int kIconTop = 15;
constexpr int kIconHeight = 64;
constexpr int kHeaderTop = 15;

int LineHeight(const QLabel* label) { return QFontMetrics(label->font()).height(); }

// A box is framed only once shown, so the window manager is asked for the
// frame it will give it; until it answers the frame of another shown window
// of ours is the best guess.
QMargins FrameGuess(QWidget* window) {
  auto* ours = qobject_cast<WindowTQR*>(window);
  const QMargins told = ours ? ours->AnnouncedFrameTQR() : QMargins();
  if (!told.isNull()) return told;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible()) continue;
    const QMargins frame = MsgBoxHost::FrameOf(other);
    if (!frame.isNull()) return frame;
  }
  return {};
}

// Sizes the pane and its window for its texts, the content's top and the
// frame around it; the window may move up so that the box stays on its
// screen, but never its title bar off it.
void FitBox(ccMsgBox& pane, int contentTop, const QMargins& frame) {
  auto* window = qobject_cast<MsgBoxHost*>(pane.window());
  QLabel* header = pane.lblHeader();
  QLabel* description = pane.lblDescription();

  MsgBoxLayoutInput in;
  in.hasHeader = !header->text().isEmpty();
  in.headerBest = ExtensionRectControl::GetBestHeightTQR(header);
  in.headerLine = LineHeight(header);
  in.descriptionBest = ExtensionRectControl::GetBestHeightTQR(description);
  in.descriptionLine = LineHeight(description);
  QPushButton* button = pane.btnDismiss();
  // Taller than designed where the font needs it for the caption.
  in.buttonHeight = std::max(in.buttonHeight, Windowing::TextNeeds(button).height());
  in.windowTop = contentTop;
  in.frameTop = frame.top();
  in.frameBottom = frame.bottom();
  if (QScreen* screen = ScreenTQR(pane.window())) {
    in.onScreen = true;
    in.availableTop = screen->availableGeometry().top();
    in.availableHeight = screen->availableGeometry().height();
  }

  const MsgBoxLayout layout = MsgBoxLayoutTQR(in);
  header->resize(header->width(), in.hasHeader ? layout.headerHeight : in.headerBest);
  description->setGeometry(description->x(), layout.descriptionTop, description->width(),
                           layout.descriptionHeight);
  button->setGeometry(button->x(), layout.buttonTop, button->width(), in.buttonHeight);
  pane.setFixedHeight(layout.windowHeight);
  if (!window) return;
  window->SetFrameFitted(frame);
  // The window takes the pane's new height now, not at the next layout pass.
  if (QLayout* frameLayout = window->layout()) frameLayout->activate();
  // The content's place, as Qt places a window; the frame goes around it.
  window->setGeometry(window->geometry().x(), layout.windowTop, window->width(),
                      layout.windowHeight);
}

// Fills the pane and sizes it and its window, and again once the window
// manager has framed the window when its frame is not the one guessed.
void MsgBoxTQR_Setup(ccMsgBox& pane, const QString& text, bool quotesToDouble) {
  const MsgBoxParts parts = MsgBoxSplitTQR(text, quotesToDouble);
  QWidget* window = pane.window();
  pane.lblHeader()->setVisible(!parts.header.isEmpty());
  pane.lblHeader()->setText(parts.header);
  pane.lblDescription()->setText(parts.description);
  // Sized for its text, then centred as sized; the frame goes around the
  // content. Both fits start from there; while the window manager frames
  // the window its content's place is no guide.
  const QMargins guess = FrameGuess(window);
  FitBox(pane, window->geometry().y(), guess);
  Windowing::PlaceCentred(window);
  const int contentTop = window->geometry().y();
  FitBox(pane, contentTop, guess);
  if (auto* host = qobject_cast<MsgBoxHost*>(window)) {
    QPointer<ccMsgBox> guarded(&pane);
    host->FitToFrame = [guarded, contentTop](const QMargins& frame) {
      if (guarded) FitBox(*guarded, contentTop, frame);
    };
  }
}
}  // namespace

MsgBoxParts MsgBoxSplitTQR(const QString& text, bool quotesToDouble) {
  QString repaired =
      UniversalExtension::EnsureUTF8EncodingTQR(EncodedText::FromString(text)).ToString();
  if (quotesToDouble) repaired = WithDoubleQuotes(repaired);
  repaired.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  repaired.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const qsizetype gap = repaired.indexOf(QStringLiteral("\n\n"));
  if (gap < 0) return {repaired, QString()};
  return {repaired.left(gap), repaired.mid(gap + 2)};
}

MsgBoxLayout MsgBoxLayoutTQR(const MsgBoxLayoutInput& in) {
  MsgBoxLayout out;
  out.headerHeight = in.hasHeader ? in.headerBest : 0;
  out.windowTop = in.windowTop;
  auto place = [&out, &in](bool iconTerm) {
    out.descriptionTop = in.hasHeader ? kHeaderTop + out.headerHeight + 8 : kHeaderTop;
    out.buttonTop = out.descriptionTop + out.descriptionHeight + 12;
    if (iconTerm) out.buttonTop = std::max(out.buttonTop, kIconTop + kIconHeight + 12);
    out.windowHeight = out.buttonTop + in.buttonHeight + 20;
  };
  out.descriptionHeight = in.descriptionBest;
  place(true);
  if (!in.onScreen) return out;

  // The frame's lower edge counts: the whole box ends above the bottom.
  const int limit = in.availableTop + in.availableHeight - 20 - in.frameBottom;
  if (out.windowTop + out.windowHeight <= limit) return out;
  const int cap = (limit - out.windowTop) - (out.descriptionTop + in.buttonHeight + 20);
  // Never less than one line: a box too low for that moves up instead.
  const int least = std::min(in.descriptionBest, in.descriptionLine);
  out.descriptionHeight = std::max(std::min(in.descriptionBest, cap), least);
  place(false);
  if (cap >= least) return out;

  // A capped box ends 8 points above the usable area's bottom.
  const int bottom = limit + 12;
  // The title bar stays on the screen too.
  const int highest = in.availableTop + in.frameTop;
  out.windowTop = std::max(highest, bottom - out.windowHeight);
  const int excess = out.windowTop + out.windowHeight - bottom;
  if (excess > 0 && in.hasHeader) {
    // A header taller than the screen gives way too, down to one line.
    out.headerHeight = std::max(std::min(in.headerBest, in.headerLine), in.headerBest - excess);
    place(false);
  }
  return out;
}

void ShowMsgBoxWindow(const QString& text, bool quotesToDouble, bool modal, bool asSheet,
                      QWidget* parent) {
  // A quit closes the boxes and no new one may hold it up: nobody would
  // answer it, and the program would not end.
  if (const App* app = App::Running(); app && app->IsTerminating()) {
    DebugLogTQR(QStringLiteral("Not shown while quitting: ") + text.section(u'\n', 0, 0));
    return;
  }
  const bool sheet = asSheet && parent;
  WindowTQR* window = nullptr;
  if (sheet)
    window = new wndMsgBoxSheet();
  else if (modal)
    window = new wndMsgBoxModal();
  else
    window = new wndMsgBox();
  if (!sheet) window->SetAnimationStyle(2);
  try {
    MsgBoxTQR_Setup(*MsgBoxHost::PaneOf(window), text, quotesToDouble);
  } catch (...) {
    delete window;
    throw;
  }
  if (sheet && modal)
    window->ShowModal(parent);
  else if (sheet)
    window->Show(parent);
  else if (modal)
    window->ShowModal();
  else
    window->Show(QString(), false);
}

}  // namespace CoreBasicUI
