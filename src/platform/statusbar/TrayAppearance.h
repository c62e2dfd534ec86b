#pragma once
// What the desktop's tray looks like behind our icon, so that a template
// image is tinted to stand out on it: the icon colour the tray asks for
// (an XEmbed tray's _NET_SYSTEM_TRAY_COLORS), else the colour of the panel
// around the icon. Either may be unknown (an invalid QColor).

#include <QColor>
#include <QPalette>
#include <QRect>
#include <functional>

struct TrayColors {
  QColor foreground;  // what the tray asks icons to be drawn in
  QColor background;  // what the tray shows behind its icons
  bool operator==(const TrayColors&) const = default;
};

class TrayAppearance {
 public:
  virtual ~TrayAppearance() = default;
  // The tray's colours as they are now, read on every call; `icon` is where
  // our icon shows on the screen, in the window system's pixels (not Qt's
  // scaled points), invalid while it is not embedded.
  virtual TrayColors Colors(const QRect& icon) = 0;
  // Called on the main thread whenever the colours may have changed: a new
  // tray took over, or the tray changed its colours. It is fine to call it
  // for changes that turn out to change nothing.
  void SetChangedHandler(std::function<void()> handler) { mChanged = std::move(handler); }

 protected:
  void Changed() {
    if (mChanged) mChanged();
  }

 private:
  std::function<void()> mChanged;
};

// Scripted by tests: colours set by the test, and a change it announces.
class SimulatedTrayAppearance : public TrayAppearance {
 public:
  TrayColors Colors(const QRect&) override { return colors; }
  void Change(const TrayColors& newColors) {
    colors = newColors;
    Changed();
  }
  TrayColors colors;
};

// The colour a template image is drawn in on this tray: the tray's own icon
// colour; else black or white, whichever stands out more on its background;
// else the text colour of the panel's palette.
QColor TrayTint(const TrayColors& colors, const QPalette& palette);

// The contrast ratio of two colours (1 to 21), as accessibility guides
// measure it.
double ContrastRatio(const QColor& a, const QColor& b);
