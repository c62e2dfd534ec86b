#pragma once
// The display services of a machine described by data: loaded from a JSON
// fixture (tests/data/displays/*.json) or built in code, and scriptable from
// tests: plug and unplug displays, change modes, send reconfiguration notices,
// make any single read or transaction step fail, and read back every
// transaction step.

#include <QHash>
#include <QJsonObject>
#include <functional>

#include "platform/display/DisplayServices.h"

// How one scripted failure shows: a read or step raises PlatformException
// (message, errorNumber); a transaction step given raise = false instead
// reports errorNumber as its last error. times < 0 means every time.
struct SimulatedFailure {
  qint64 errorNumber = 1001;
  QString message;
  bool raise = true;
  int times = -1;
};

// A mode of the simulated machine; its reads can be made to fail by name
// ("Width", "Height", "PixelWidth", "PixelHeight", "RefreshRate", "IOFlags",
// "IODisplayModeID", "UsableForDesktopGUI", "PixelEncoding").
class SimulatedDisplayMode : public PlainDisplayMode {
 public:
  explicit SimulatedDisplayMode(DisplayModeData data, bool hasPixelEncoding = true)
      : PlainDisplayMode(std::move(data)), mHasPixelEncoding(hasPixelEncoding) {}

  qint64 Width() const override;
  qint64 Height() const override;
  qint64 PixelWidth() const override;
  qint64 PixelHeight() const override;
  double RefreshRate() const override;
  quint32 IOFlags() const override;
  qint32 IODisplayModeID() const override;
  bool IsUsableForDesktopGUI() const override;
  QString PixelEncoding() const override;

  void Fail(const QString& read, SimulatedFailure failure) {
    mFailures.insert(read, std::move(failure));
  }
  void ClearFailures() { mFailures.clear(); }

 private:
  void Check(const QString& read) const;
  bool mHasPixelEncoding;
  mutable QHash<QString, SimulatedFailure> mFailures;
};
using SimulatedDisplayModeRef = std::shared_ptr<SimulatedDisplayMode>;

// One display of the simulated machine.
struct SimulatedDisplay {
  DisplayID id = 0;
  bool online = true;
  bool main = false;
  bool active = true;
  bool asleep = false;
  bool builtin = false;
  bool captured = false;
  bool inMirrorSet = false;
  bool inHWMirrorSet = false;
  bool alwaysInMirrorSet = false;
  bool stereo = false;
  bool canSetPalette = false;
  bool usesOpenGLAcceleration = true;
  qint64 vendor = 0;
  qint64 model = 0;
  qint64 serial = 0;
  qint64 unit = 0;
  double rotation = 0;
  double widthMillimeters = 0;
  double heightMillimeters = 0;
  double left = 0;
  double top = 0;
  // Empty: "sim:" and the display ID.
  QString stableIdentity;
  // The name of the display's screen; no screen when empty.
  QString screenName;
  QList<SimulatedDisplayModeRef> modes;
  // Index into modes; -1 for none.
  int currentMode = -1;
  // Null for none.
  DictionaryRef information;
  // A program changed the gamma ramp; RestoreColorSyncSettings clears it.
  bool gammaAdjusted = false;
};

// One recorded transaction step.
struct SimulatedStep {
  QString step;  // "Begin", "Configure", "Complete", "Cancel"
  DisplayID display = 0;
  int modeIndex = -1;  // Configure: index of the mode in its display's list
  int option = -1;     // Complete: the option
  qint64 error = 0;    // the last error after the step
  bool raised = false;
  bool operator==(const SimulatedStep&) const = default;
};

namespace DisplayFixture {
struct Machine;
}

class SimulatedDisplayServices : public DisplayServices {
 public:
  SimulatedDisplayServices() = default;
  // Raises InvalidArgumentException naming the fixture and the place of the
  // fault for a file that is missing, malformed or holds wrong values.
  static std::unique_ptr<SimulatedDisplayServices> FromFixtureFile(const QString& path);
  static std::unique_ptr<SimulatedDisplayServices> FromFixture(const QByteArray& json,
                                                               const QString& fixtureName);
  // The same from a document read already, so a file is parsed once.
  static std::unique_ptr<SimulatedDisplayServices> FromFixture(const QJsonObject& root,
                                                               const QString& fixtureName);
  static std::unique_ptr<SimulatedDisplayServices> FromMachine(DisplayFixture::Machine machine);

  // --- The machine ---------------------------------------------------------
  void AddDisplay(SimulatedDisplay display);
  // Raises InvalidArgumentException for an unknown ID.
  SimulatedDisplay& Display(DisplayID id);
  QList<DisplayID> AllDisplayIDs() const;
  // Lists the displays in this order from now on; IDs left out follow.
  void SetOrder(const QList<DisplayID>& ids);
  // Connects or disconnects a display the machine knows; sends the notices
  // of the change when auto-notify is on.
  void Plug(DisplayID id);
  void Unplug(DisplayID id);
  // Switches the current mode as another program would (with notices).
  void SetCurrentMode(DisplayID id, int modeIndex);
  int CurrentModeIndex(DisplayID id);
  // The index of a mode handle among its display's modes, or -1.
  int ModeIndex(DisplayID id, const DisplayModeRef& mode);
  // Replaces the screen list derived from the displays; nullopt: no list.
  void SetScreens(std::optional<QList<ScreenRef>> screens);
  void UseDerivedScreens() {
    mScreenOverride.reset();
    mScreensOverridden = false;
  }
  void SetOnlineListAbsent(bool absent) { mOnlineListAbsent = absent; }
  // Completions, plugging and SetCurrentMode send notices (default on).
  void SetAutoNotify(bool on) { mAutoNotify = on; }

  // --- Scripting -------------------------------------------------------------
  // Sends a reconfiguration notice to every listener.
  void Notify(DisplayID id, qint64 flags) { NotifyReconfiguration(id, flags); }
  // Read names: those of DisplayReadName, and "Bounds", "CurrentMode",
  // "InformationDictionary", "AllModes", "StableIdentity".
  void FailRead(DisplayID id, const QString& read, SimulatedFailure failure = {});
  // "OnlineDisplays", "MainDisplay", "Screens", "Monitoring",
  // "RestoreColorSync".
  void FailServiceCall(const QString& call, SimulatedFailure failure = {});
  // "Begin", "Configure", "Complete", "Cancel": by default the next such step
  // reports the error number (raise false, times 1).
  void FailStep(const QString& step, qint64 errorNumber);
  void RaiseAtStep(const QString& step, const QString& message);
  // Any failure for a step; "LastError" fails the reads of the last error
  // made after a completion.
  void ScriptStep(const QString& step, SimulatedFailure failure) {
    mStepFailures.insert(step, std::move(failure));
  }
  void ClearFailures();
  // Called before every read of a display, with the read's name: lets a test
  // unplug a display between the list and its reads.
  void SetBeforeRead(std::function<void(DisplayID, const QString&)> hook) {
    mBeforeRead = std::move(hook);
  }

  const QList<SimulatedStep>& Steps() const { return mSteps; }
  void ClearSteps() { mSteps.clear(); }

  // --- DisplayServices -----------------------------------------------------------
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

 private:
  friend class SimulatedTransaction;
  SimulatedDisplay* Find(DisplayID id);
  // Applies failures and the hook; raises for a display that is not online.
  SimulatedDisplay& Read(DisplayID id, const QString& read);
  void CheckServiceCall(const QString& call);
  // The failure the next step of this name shows, if any.
  std::optional<SimulatedFailure> TakeStepFailure(const QString& step);
  void Record(SimulatedStep step) { mSteps.append(std::move(step)); }
  void ApplyModes(const QList<std::pair<DisplayID, int>>& changes);

  QList<SimulatedDisplay> mDisplays;
  QHash<QString, SimulatedFailure> mReadFailures;     // "<id>/<read>"
  QHash<QString, SimulatedFailure> mServiceFailures;  // call name
  QHash<QString, SimulatedFailure> mStepFailures;     // step name
  std::function<void(DisplayID, const QString&)> mBeforeRead;
  std::optional<QList<ScreenRef>> mScreenOverride;
  bool mScreensOverridden = false;
  bool mOnlineListAbsent = false;
  bool mAutoNotify = true;
  QList<SimulatedStep> mSteps;
};
