#pragma once
// A private Xorg server with the dummy video driver (sixteen outputs with
// RandR), started and stopped by one test. The server dies with the test
// process, so none is left behind even when a test crashes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class XorgDummyServer {
 public:
  XorgDummyServer() = default;
  XorgDummyServer(const XorgDummyServer&) = delete;
  XorgDummyServer& operator=(const XorgDummyServer&) = delete;
  ~XorgDummyServer() { Stop(); }

  // Starts the server and waits until it accepts clients; false with the
  // reason when it cannot (no Xorg, no dummy driver, not allowed, too slow).
  bool Start(QString* why);
  // Starts Xvfb without the RandR extension instead.
  bool StartWithoutRandR(QString* why);
  // Terminates the server and waits for it; safe to call twice.
  void Stop();
  bool IsRunning() const { return mPid > 0; }
  QString DisplayName() const { return mDisplayName; }

  // Runs xrandr on this server with an argument list. Returns its exit
  // status; its standard output goes to *output.
  int Xrandr(const QStringList& arguments, QString* output = nullptr) const;
  // Turns on a dummy output with a mode of the screen's mode pool, at the
  // given rate when it is not 0 (a dummy output is disconnected until it
  // first gets a mode).
  bool EnableOutput(const QString& output, const QString& mode, int x, int y,
                    double rate = 0) const;
  // Sets the EDID property of an output, as a monitor's driver would; an
  // empty EDID removes the property.
  bool SetEdid(const QString& output, const QByteArray& edid) const;
  // What xrandr reports for an output: "1024x768+2048+0", or empty while
  // the output is off.
  QString CurrentGeometry(const QString& output) const;

 private:
  QString ServerLogTail() const;
  bool Spawn(const QList<QByteArray>& args, QString* why);

  std::unique_ptr<QTemporaryDir> mDir;
  int mPid = -1;
  QString mDisplayName;
};

// In a fixture's SetUp or a test: starts the server or skips the test with
// the reason.
#define START_XORG_OR_SKIP(server) START_OR_SKIP_((server).Start(&whyNot_))
#define START_XVFB_WITHOUT_RANDR_OR_SKIP(server) \
  START_OR_SKIP_((server).StartWithoutRandR(&whyNot_))
#define START_OR_SKIP_(started)                            \
  do {                                                     \
    QString whyNot_;                                       \
    if (!(started)) GTEST_SKIP() << whyNot_.toStdString(); \
  } while (0)
