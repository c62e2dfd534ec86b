#pragma once
// The About window: the application icon, the product label, the version, a
// sentence on what the product does and the maker's copyright with the
// current year. At most one is open; Escape, its close button and File >
// Close close it.

#include "ui/windowing/WindowTQR.h"

class ApplicationIconCanvas;
class QLabel;

class wndAbout : public WindowTQR {
  Q_OBJECT

 public:
  wndAbout();
  // Shows the open About window again, or a new one.
  static void ShowShared();

  // "Version ^0" in the given language (empty: the user's); no translation
  // is shipped, so always the English text.
  static QString kLocal_Version(const QString& language);
  // The application's copyright, "[THIS_YEAR]" standing for the year.
  static QString CopyrightText();
  // The copyright with every "[THIS_YEAR]" replaced by the year in four
  // digits (leading zeros below 1000).
  static QString CopyrightForYear(const QString& copyright, int year);

  // True when it handled the key: Escape closes the window.
  bool KeyDown(const QString& key);

  ApplicationIconCanvas* cvsAppIcon() const { return mIcon; }
  QLabel* lblAppName() const { return mName; }
  QLabel* lblAppVersion() const { return mVersion; }
  QLabel* lblAppInfo() const { return mInfo; }
  QLabel* lblCopyright() const { return mCopyright; }

 protected:
  void Opening() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ApplicationIconCanvas* mIcon = nullptr;
  void FitContent();

  QWidget* mContent = nullptr;
  QLabel* mName = nullptr;
  QLabel* mVersion = nullptr;
  QLabel* mInfo = nullptr;
  QLabel* mCopyright = nullptr;
};
