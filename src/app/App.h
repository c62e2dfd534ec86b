#pragma once
// The application object: so far only its quit path, its answer to failures
// nobody caught and its identity. Start-up, menus and the product's own
// shutdown work join it later.

#include <QString>
#include <exception>

class App {
 public:
  // The first object made becomes the running application until destroyed.
  App();
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running application object; a plain one until the program makes its own.
  static App& Current();

  // Set only by a failed start-up; the quit path then saves nothing.
  bool QuitWithoutSaving = false;

  QString BundleIdentifier() const;

  // Asks the application to terminate: the quit path (CancelClosing, then
  // Closing) runs once, then the event loop ends. Later calls do nothing.
  void Terminate();
  bool IsTerminating() const { return mTerminating; }

  // True would cancel the quit; the program never refuses.
  virtual bool CancelClosing();
  virtual void Closing();
  // The product's own shutdown work, before the common tail.
  virtual void PerformAlmostQuit() {}
  // A failure nobody caught, on the main thread. True: handled.
  virtual bool UnhandledException(const std::exception_ptr& error);

 protected:
  virtual void LeaveEventLoop();

 private:
  bool mTerminating = false;
};
