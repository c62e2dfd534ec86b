#pragma once
// The display services of an X server with RandR 1.2 or later. Each
// connected output is a display (active while it drives a CRTC); the
// display ID is the output's XID. Reads are answered from one read of the
// server's state, brought up to date in what the change notices name and in
// every output's modes, which the server changes without a notice, and for
// every online list also in what the server's timestamps say changed
// unheard. Transactions hold the server grab from begin to complete or
// cancel. RandR notices reach the listeners on the main thread, one per
// changed display; X11 sends no notice before a change. A storm of changes
// is read and told at most once per kNoticeGapMs, its last state always.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

#include "base/Scheduler.h"
#include "platform/display/DisplayServices.h"
#include "platform/display/RandRConnection.h"
#include "platform/display/RandRDisplayModel.h"

class QObject;
class X11Connection;

class RandRDisplayServices : public DisplayServices {
 public:
  // Each telling reads again what the notices since the last one name.
  static constexpr qint64 kNoticeGapMs = 200;

  // Null with the reason when the display cannot be opened or lacks
  // RandR 1.2.
  static std::unique_ptr<RandRDisplayServices> Open(const QByteArray& displayName, QString* why);
  // The same on the given connection (the application's, shared).
  static std::unique_ptr<RandRDisplayServices> Open(std::shared_ptr<X11Connection> connection,
                                                    QString* why);
  ~RandRDisplayServices() override;

  QString Description() const;
  // The output's name ("HDMI-1"); raises for a display that is not connected.
  QString ConnectorName(DisplayID display);

  std::optional<QList<DisplayID>> OnlineDisplays() override;
  std::optional<DisplayID> MainDisplay() override;
  bool Flag(DisplayID display, DisplayFlag flag) override;
  qint64 Number(DisplayID display, DisplayNumber number) override;
  double Measure(DisplayID display, DisplayMeasure measure) override;
  DisplayBounds Bounds(DisplayID display) override;
  DisplayModeRef CurrentMode(DisplayID display) override;
  DictionaryRef InformationDictionary(DisplayID display) override;
  std::optional<QList<DisplayModeRef>> AllModes(DisplayID display,
                                                const DictionaryRef& options) override;
  QString StableIdentity(DisplayID display) override;
  std::optional<QList<ScreenRef>> Screens() override;
  void RestoreColorSyncSettings() override;

 protected:
  std::unique_ptr<DisplayTransaction> CreateTransaction() override;
  void StartMonitoring() override;
  void StopMonitoring() override;

 private:
  friend class RandRTransaction;
  explicit RandRDisplayServices(std::unique_ptr<RandRConnection> connection);
  static std::unique_ptr<RandRDisplayServices> Open(std::unique_ptr<RandRConnection> connection);

  // Reads the server's whole state; false once the server has gone away.
  bool Reload();
  // Reads again what is stale; false once the server has gone away.
  bool Update(RandR::Stale stale);
  // Reads again what the notices heard since the last read name.
  void CatchUp();
  // The display as last read; raises for one that is not connected.
  const RandRDisplay& Read(DisplayID id);
  // Handles what has arrived on the connection, then the notices heard.
  void PollNotices();
  void TakeNotices();
  void Mark(const QList<RandR::Notice>& notices);
  void QueueDelivery();
  void DeliverNotices();
  void LoseConnection();
  // Keeps the gamma ramp each CRTC has before the program changes any.
  void KeepStartGamma();

  std::unique_ptr<RandRConnection> mConnection;
  RandR::ScreenState mState;
  RandRDisplayModel mModel;
  RandRDisplayModel mNotified;  // what the listeners were last told about
  RandR::Stale mPending{true};  // what notices say changed since the read
  // Read, and no display list given from it yet: the next list takes it
  // unless a notice has come in since (the start-up's first list takes what
  // opening read).
  bool mUnlisted = false;
  bool mLost = false;
  bool mMonitoring = false;
  std::unique_ptr<QObject> mContext;  // there while an application runs
  Scheduler::CoalescedCall mDelivery;
  // What restoring the colour settings brings back, by CRTC; a CRTC whose
  // ramp was linear has none.
  QHash<quint32, RandR::GammaRamp> mStartGamma;
};

// Start-up's choice: the RandR services of the given X display, or of the
// application's own X11 display when the name is empty, else the simulated
// services. Writes one debug-log line saying which.
std::unique_ptr<DisplayServices> CreateDisplayServices(const QByteArray& displayName = {});
