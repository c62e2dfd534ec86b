#pragma once
// The application object: the product's start-up in a fixed order, the
// loaded-preferences step, the appearance fan-out, the application's menu
// handlers and its part of every menu-bar preparation, and the quit path
// (CancelClosing, Closing, the product's shutdown, the common tail). A failed
// start-up step quits at once without saving the preferences.

#include <QHash>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "app/MenuHandlerLevel.h"

class CrossToolbarTQR;
class MenuBarMain;
class QObject;
class TesmerHotKeyTQR;

class App : public MenuHandlerLevel {
 public:
  // The first object made becomes the running application until destroyed.
  // Builds the main menu bar and registers the application's menu handlers.
  App();
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running application object; a plain one until the program makes its own.
  static App& Current();
  // The running application object, or null when the program has none.
  static App* Running();

  // Set only by a failed start-up; the quit path then saves nothing.
  bool QuitWithoutSaving = false;
  // The global hot key once start-up registered it; releasing it ends the
  // registration.
  std::unique_ptr<TesmerHotKeyTQR> xHotKey;

  // Built when first asked for: by the first window that shows the menus, or
  // the first code that needs an item. Raises NilObjectException for the
  // stand-in of Current().
  MenuBarMain& MenuBar();

  QString BundleIdentifier() const;

  // The start-up, run once from the event loop. A quit asked for with
  // RequestQuit while it runs takes effect once it has finished.
  void Opening();
  // Ends a failed start-up: shows a non-empty message, then quits without
  // saving the preferences.
  void AppInitFailed(const QString& message);
  // Hands the freshly loaded preferences to the parts that keep copies.
  void EventLoadedPrefs();
  // The system's light or dark appearance changed.
  void AppearanceChanged();

  // Asks the application to terminate: the quit path (CancelClosing, then
  // Closing) runs once, then the event loop ends. Later calls do nothing.
  void Terminate();
  bool IsTerminating() const { return mTerminating; }
  // The status the process ends with: 1 once a start-up has failed, else 0.
  int ExitStatus() const { return mExitStatus; }
  // A quit asked for from outside (the end of the session, Ctrl+C). Before
  // the start-up has finished it waits for it, so that whatever it started
  // is shut down and nothing half-loaded is saved; a message box the start-up
  // is waiting on is dismissed. Afterwards it terminates at once.
  void RequestQuit();
  // The user's Quit: a form holding typed text asks first, and one that is
  // told Cancel keeps the program running. Otherwise as Terminate.
  void QuitFromUser();

  // True would cancel the quit; the program never refuses.
  virtual bool CancelClosing();
  virtual void Closing();
  // The product's own shutdown work, before the common tail.
  virtual void PerformAlmostQuit();
  // A failure nobody caught, on the main thread: the crash path. True: handled.
  virtual bool UnhandledException(const std::exception_ptr& error);

  // The application's part of every menu-bar preparation.
  void Event_MenuBarSelected() override;
  bool HandleMenuItem(const QString& itemName) override;
  // Registers an application-level handler under an item's name.
  void AddMenuHandler(const QString& itemName, std::function<bool()> handler);

  bool _EditPreferences_Action();
  bool _HelpAbout_Action();
  bool _HelpCheckforUpdates_Action();
  bool _HelpHelp_Action();
  bool _WindowBringAlltoFront_Action();
  bool _HelpReportaBug_Action();
  bool _HelpReleaseNotes_Action();
  bool _Quit_Action();
  bool _HelpDebugLog_Action();

  // Gives each main-menu item its symbol.
  void ApplyMenuSymbols();
  // Switches off the bordered look of every item of a window's toolbar.
  void ConfigureToolbarAppearance(CrossToolbarTQR* toolbar);

 protected:
  // Each step of the start-up passes here first, by name, in order.
  virtual void OpeningStep(const QString& name) { (void)name; }
  virtual void LeaveEventLoop();

 private:
  // The stand-in answering Current() while there is no application object:
  // it has no menu bar, so no widget outlives the Qt application.
  struct Fallback {};
  explicit App(Fallback);
  void _ApplicationAddMenuHandlers();
  // The fourteen steps of the start-up.
  void RunOpening();
  // Steps 6 to 10 of the start-up, the product's own; false when it failed.
  bool StartProduct();
  // Reads the displays' modes, a display at a time between other work.
  void ReadModesWhenIdle();

  std::unique_ptr<MenuBarMain> mMenuBar;
  // The stand-in of Current() has no menu bar.
  bool mHasMenuBar = true;
  // Keeps the hint text of empty text boxes readable in the desktop's palette.
  std::unique_ptr<QObject> mReadablePlaceholders;
  QHash<QString, std::function<bool()>> mMenuHandlers;
  bool mTerminating = false;
  int mExitStatus = 0;
  bool mOpening = false;
  bool mOpeningDone = false;
  bool mQuitRequested = false;
};
