/*
 * Answers display queries from an in-memory list of displays, and lets a caller script failures of
 * single reads, service calls and transaction steps. A read of one display runs the caller's hook,
 * then takes a scripted failure, and only then looks the display up, so the hook can still change
 * the outcome. A transaction stages mode changes and hands them over in one go when it completes,
 * logging its steps in the services as it goes. Failures wait in tables keyed by name and are
 * counted down as they are met, so even a const read can change state.
 */
#include "platform/display/SimulatedDisplayServices.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "base/RuntimeException.h"
#include "platform/display/DisplayFixture.h"

namespace {

// Counts down a failure and raises it when it is due.
bool Due(QHash<QString, SimulatedFailure>& failures, const QString& key,
         SimulatedFailure* taken = nullptr) {
  // The copy is taken before the countdown, because erase ends the life of the entry. With times
  // 2, two calls return true and the third finds nothing; a negative count is never lowered, so
  // the entry stays until it is replaced or cleared.
  auto it = failures.find(key);
  if (it == failures.end()) return false;
  if (taken) *taken = *it;
  if (it->times > 0 && --it->times == 0) failures.erase(it);
  return true;
}

// A scripted message replaces the default text; with none, a failing "Width" read says "Width
// failed". The error number is narrowed to int for the exception.
[[noreturn]] void Raise(const SimulatedFailure& failure, const QString& what) {
  throw PlatformException(
      failure.message.isEmpty() ? QStringLiteral("%1 failed").arg(what) : failure.message,
      static_cast<int>(failure.errorNumber));
}

}  // namespace

// --- Modes -----------------------------------------------------------------------

void SimulatedDisplayMode::Check(const QString& read) const {
  // Looking a failure up uses it up, which is why mFailures is mutable: a failure with times 1
  // hits the first read of that name and the next read succeeds.
  SimulatedFailure failure;
  if (Due(mFailures, read, &failure)) Raise(failure, read);
}

// The comma operator runs Check first, so a scripted failure throws before the value is returned.
// The getters below work the same way, each under its own read name.
qint64 SimulatedDisplayMode::Width() const { return Check(QStringLiteral("Width")), mData.width; }
qint64 SimulatedDisplayMode::Height() const {
  return Check(QStringLiteral("Height")), mData.height;
}
qint64 SimulatedDisplayMode::PixelWidth() const {
  return Check(QStringLiteral("PixelWidth")), mData.pixelWidth;
}
qint64 SimulatedDisplayMode::PixelHeight() const {
  return Check(QStringLiteral("PixelHeight")), mData.pixelHeight;
}
double SimulatedDisplayMode::RefreshRate() const {
  return Check(QStringLiteral("RefreshRate")), mData.refreshRate;
}
quint32 SimulatedDisplayMode::IOFlags() const {
  return Check(QStringLiteral("IOFlags")), mData.ioFlags;
}
qint32 SimulatedDisplayMode::IODisplayModeID() const {
  return Check(QStringLiteral("IODisplayModeID")), mData.ioDisplayModeID;
}
bool SimulatedDisplayMode::IsUsableForDesktopGUI() const {
  return Check(QStringLiteral("UsableForDesktopGUI")), mData.usableForDesktopGUI;
}
QString SimulatedDisplayMode::PixelEncoding() const {
  // The scripted failure comes first, so it shows even on a mode that has no pixel encoding.
  Check(QStringLiteral("PixelEncoding"));
  if (!mHasPixelEncoding)
    throw PlatformException(QStringLiteral("the mode has no pixel encoding"), 1001);
  return mData.pixelEncoding;
}

// --- Transactions ------------------------------------------------------------

class SimulatedTransaction : public DisplayTransaction {
 public:
  // The Begin step runs in the constructor. If it raises, no object exists and the destructor
  // never runs, so no Cancel follows in the log; a merely reported error leaves a usable object
  // with mLastError set.
  explicit SimulatedTransaction(SimulatedDisplayServices& services) : mServices(services) {
    Step(QStringLiteral("Begin"), {});
  }
  // A transaction dropped without an end is logged as cancelled. Raising is turned off because an
  // exception leaving a destructor ends the program; a raising failure scripted for Cancel is
  // still used up here, and the step is logged with error 0.
  ~SimulatedTransaction() override {
    if (!mEnded) Step(QStringLiteral("Cancel"), {}, /*mayRaise=*/false);
  }

  qint64 LastError() const override {
    // A scripted "LastError" failure waits until Complete has got through, so reads between
    // earlier steps do not use it up. It raises whatever its raise field says.
    if (mCompleted) {
      if (const std::optional<SimulatedFailure> failure =
              mServices.TakeStepFailure(QStringLiteral("LastError")))
        Raise(*failure, QStringLiteral("LastError"));
    }
    return mLastError;
  }

  void Configure(DisplayID display, const DisplayModeRef& mode) override {
    // The index is looked up before the step is logged, so the log shows -1 for a mode that is not
    // one of this display's.
    SimulatedStep step{QStringLiteral("Configure"), display};
    step.modeIndex = mServices.ModeIndex(display, mode);
    Step(step.step, step);
    // A mode of another display, or no mode at all, is refused as the system
    // would refuse it.
    if (mLastError == 0 && step.modeIndex < 0) {
      // Step has already logged this configure with error 0, so the entry just added, the last
      // one, is corrected to agree with LastError.
      mLastError = 1001;
      mServices.mSteps.last().error = mLastError;
    }
    // Nothing on the machine changes yet. If a display is configured twice, both entries are kept
    // and applied in order, so the later one wins.
    if (mLastError == 0) mStaged.append({display, step.modeIndex});
  }

  void Complete(int option) override {
    SimulatedStep step{QStringLiteral("Complete")};
    step.option = option;
    // If this raises, mEnded stays false and the destructor adds a Cancel step. A reported error
    // instead ends the transaction without applying the staged modes.
    Step(step.step, step);
    mEnded = true;
    // Step has reset mLastError, so this tests the completion alone: a Configure refused earlier
    // does not hold back the modes that were staged.
    if (mLastError == 0) mServices.ApplyModes(mStaged);
    mCompleted = true;
  }

  void Cancel() override {
    // One attempt ends it, even one that fails.
    mEnded = true;
    // Cleared before the step, which may raise, so the staged modes are gone either way.
    mStaged.clear();
    Step(QStringLiteral("Cancel"), {});
  }

 private:
  // Carries out one step for the methods above: takes the scripted failure, sets mLastError and
  // logs the result. Each step starts again from 0, so mLastError speaks of the latest step only.
  void Step(const QString& name, SimulatedStep step, bool mayRaise = true) {
    step.step = name;
    mLastError = 0;
    const std::optional<SimulatedFailure> failure = mServices.TakeStepFailure(name);
    if (failure && failure->raise && mayRaise) {
      step.raised = true;
      // Logged before raising, since nothing after the throw would run; the entry has raised set
      // and error 0.
      mServices.Record(step);
      Raise(*failure, name);
    }
    if (failure && !failure->raise) mLastError = failure->errorNumber;
    step.error = mLastError;
    mServices.Record(step);
  }

  // Held by reference, so the services must outlive the transaction, whose destructor may still
  // log a step.
  SimulatedDisplayServices& mServices;
  qint64 mLastError = 0;
  // Set by a completion that did not raise and by any cancel; it keeps the destructor from logging
  // a second end.
  bool mEnded = false;
  bool mCompleted = false;
  QList<std::pair<DisplayID, int>> mStaged;
};

// --- The machine ---------------------------------------------------------------

std::unique_ptr<SimulatedDisplayServices> SimulatedDisplayServices::FromMachine(
    DisplayFixture::Machine machine) {
  auto services = std::make_unique<SimulatedDisplayServices>();
  // The displays go in one by one through AddDisplay, so a repeated ID raises here and no services
  // are returned.
  for (SimulatedDisplay& display : machine.displays) services->AddDisplay(std::move(display));
  // Without a screen list of its own, the machine keeps deriving screens from its displays.
  if (machine.screens) services->SetScreens(machine.screens);
  return services;
}

std::unique_ptr<SimulatedDisplayServices> SimulatedDisplayServices::FromFixtureFile(
    const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw InvalidArgumentException(
        QStringLiteral("Display fixture %1: cannot be read: %2").arg(path, file.errorString()));
  // The parser gets the bare file name to use in its messages, while the error above gives the
  // path as it was passed in.
  return FromFixture(file.readAll(), QFileInfo(path).fileName());
}

std::unique_ptr<SimulatedDisplayServices> SimulatedDisplayServices::FromFixture(
    const QByteArray& json, const QString& fixtureName) {
  return FromMachine(DisplayFixture::Parse(json, fixtureName));
}

std::unique_ptr<SimulatedDisplayServices> SimulatedDisplayServices::FromFixture(
    const QJsonObject& root, const QString& fixtureName) {
  return FromMachine(DisplayFixture::FromObject(root, fixtureName));
}

void SimulatedDisplayServices::AddDisplay(SimulatedDisplay display) {
  // IDs must be unique because Find stops at the first match, which would leave a second display
  // with the same ID out of reach.
  if (Find(display.id))
    throw InvalidArgumentException(
        QStringLiteral("display %1 is already part of the machine").arg(display.id));
  mDisplays.append(std::move(display));
}

// The pointer leads into mDisplays, so it must not be kept across adding or reordering displays.
SimulatedDisplay* SimulatedDisplayServices::Find(DisplayID id) {
  for (SimulatedDisplay& display : mDisplays)
    if (display.id == id) return &display;
  return nullptr;
}

// Unlike Read, this also finds a display that is unplugged, which Plug depends on.
SimulatedDisplay& SimulatedDisplayServices::Display(DisplayID id) {
  SimulatedDisplay* display = Find(id);
  if (!display)
    throw InvalidArgumentException(QStringLiteral("the machine has no display %1").arg(id));
  return *display;
}

QList<DisplayID> SimulatedDisplayServices::AllDisplayIDs() const {
  QList<DisplayID> ids;
  for (const SimulatedDisplay& display : mDisplays) ids.append(display.id);
  return ids;
}

void SimulatedDisplayServices::SetOrder(const QList<DisplayID>& ids) {
  // IDs left out all rank as ids.size(), and the stable sort keeps their order: displays 1, 2, 3
  // with ids {3} rank 1, 1, 0 and become 3, 1, 2. The order also decides which display MainDisplay
  // falls back on.
  std::stable_sort(mDisplays.begin(), mDisplays.end(),
                   [&ids](const SimulatedDisplay& a, const SimulatedDisplay& b) {
                     const qsizetype ia = ids.contains(a.id) ? ids.indexOf(a.id) : ids.size();
                     const qsizetype ib = ids.contains(b.id) ? ids.indexOf(b.id) : ids.size();
                     return ia < ib;
                   });
}

void SimulatedDisplayServices::Plug(DisplayID id) {
  SimulatedDisplay& display = Display(id);
  if (display.online) return;
  // Sent while the display is still offline, so the begin notice comes before the change and the
  // added notice after it. Unplug keeps the same order.
  if (mAutoNotify) Notify(id, DisplayChangeFlags::kBeginConfiguration);
  display.online = true;
  if (mAutoNotify) Notify(id, DisplayChangeFlags::kAdded | DisplayChangeFlags::kEnabled);
}

void SimulatedDisplayServices::Unplug(DisplayID id) {
  SimulatedDisplay& display = Display(id);
  if (!display.online) return;
  if (mAutoNotify) Notify(id, DisplayChangeFlags::kBeginConfiguration);
  display.online = false;
  if (mAutoNotify) Notify(id, DisplayChangeFlags::kRemoved | DisplayChangeFlags::kDisabled);
}

void SimulatedDisplayServices::SetCurrentMode(DisplayID id, int modeIndex) {
  SimulatedDisplay& display = Display(id);
  // -1 is let through and means no current mode; a display with three modes accepts -1 to 2.
  if (modeIndex < -1 || modeIndex >= display.modes.size())
    throw InvalidArgumentException(
        QStringLiteral("display %1 has no mode %2").arg(id).arg(modeIndex));
  ApplyModes({{id, modeIndex}});
}

// Works in three passes, so with two displays both begin notices go out before either mode
// changes, and both set-mode notices follow once both have changed. Indexes are not checked here;
// the callers do that.
void SimulatedDisplayServices::ApplyModes(const QList<std::pair<DisplayID, int>>& changes) {
  if (mAutoNotify)
    for (const auto& [id, index] : changes) Notify(id, DisplayChangeFlags::kBeginConfiguration);
  for (const auto& [id, index] : changes)
    if (SimulatedDisplay* display = Find(id)) display->currentMode = index;
  if (mAutoNotify)
    for (const auto& [id, index] : changes) Notify(id, DisplayChangeFlags::kSetMode);
}

int SimulatedDisplayServices::CurrentModeIndex(DisplayID id) { return Display(id).currentMode; }

// Compares handles by address, not by content: a separate mode object with equal data gives -1, as
// do a null mode and an unknown display.
int SimulatedDisplayServices::ModeIndex(DisplayID id, const DisplayModeRef& mode) {
  SimulatedDisplay* display = Find(id);
  if (!display || !mode) return -1;
  for (int i = 0; i < display->modes.size(); ++i)
    if (display->modes[i].get() == mode.get()) return i;
  return -1;
}

void SimulatedDisplayServices::SetScreens(std::optional<QList<ScreenRef>> screens) {
  // The flag is kept apart from the value because nullopt is itself a valid override, meaning that
  // there is no screen list.
  mScreenOverride = std::move(screens);
  mScreensOverridden = true;
}

// --- Scripting -----------------------------------------------------------------

void SimulatedDisplayServices::FailRead(DisplayID id, const QString& read,
                                        SimulatedFailure failure) {
  // The key, such as "7/Bounds", must be built just as Read builds it. A second failure for the
  // same key replaces the first.
  mReadFailures.insert(QString::number(id) + '/' + read, std::move(failure));
}

void SimulatedDisplayServices::FailServiceCall(const QString& call, SimulatedFailure failure) {
  mServiceFailures.insert(call, std::move(failure));
}

void SimulatedDisplayServices::FailStep(const QString& step, qint64 errorNumber) {
  // One-shot and not raising: after FailStep("Complete", 5) the next completion reports 5 and
  // applies nothing, and the one after it succeeds. RaiseAtStep uses the same table, so the later
  // call for a step replaces the earlier.
  mStepFailures.insert(step, SimulatedFailure{errorNumber, {}, false, 1});
}

void SimulatedDisplayServices::RaiseAtStep(const QString& step, const QString& message) {
  mStepFailures.insert(step, SimulatedFailure{1001, message, true, 1});
}

void SimulatedDisplayServices::ClearFailures() {
  mReadFailures.clear();
  mServiceFailures.clear();
  mStepFailures.clear();
  // Each mode keeps its own failures, outside the three tables above, so they are cleared one mode
  // at a time.
  for (SimulatedDisplay& display : mDisplays)
    for (const SimulatedDisplayModeRef& mode : display.modes) mode->ClearFailures();
}

std::optional<SimulatedFailure> SimulatedDisplayServices::TakeStepFailure(const QString& step) {
  SimulatedFailure failure;
  if (!Due(mStepFailures, step, &failure)) return std::nullopt;
  return failure;
}

// A service call has no last error to report through, so a due failure raises even if its raise
// field is false.
void SimulatedDisplayServices::CheckServiceCall(const QString& call) {
  SimulatedFailure failure;
  if (Due(mServiceFailures, call, &failure)) Raise(failure, call);
}

SimulatedDisplay& SimulatedDisplayServices::Read(DisplayID id, const QString& read) {
  // The hook must run before the lookup below: it may unplug the display, and Find has to see the
  // result. A scripted failure is raised ahead of the connection check, so it shows for an offline
  // display too.
  if (mBeforeRead) mBeforeRead(id, read);
  SimulatedFailure failure;
  if (Due(mReadFailures, QString::number(id) + '/' + read, &failure)) Raise(failure, read);
  SimulatedDisplay* display = Find(id);
  if (!display || !display->online)
    throw PlatformException(QStringLiteral("display %1 is not connected").arg(id), 1001);
  return *display;
}

// --- DisplayServices -----------------------------------------------------------

std::optional<QList<DisplayID>> SimulatedDisplayServices::OnlineDisplays() {
  CheckServiceCall(QStringLiteral("OnlineDisplays"));
  // An absent list differs from an empty one, which is what a machine with no display online
  // returns.
  if (mOnlineListAbsent) return std::nullopt;
  QList<DisplayID> ids;
  for (const SimulatedDisplay& display : std::as_const(mDisplays))
    if (display.online) ids.append(display.id);
  return ids;
}

std::optional<DisplayID> SimulatedDisplayServices::MainDisplay() {
  CheckServiceCall(QStringLiteral("MainDisplay"));
  // Remembers the first online display in case no online one is marked main. If display 1 is main
  // but offline and 2 and 3 are online, the answer is 2.
  const SimulatedDisplay* first = nullptr;
  for (const SimulatedDisplay& display : std::as_const(mDisplays)) {
    if (!display.online) continue;
    if (display.main) return display.id;
    if (!first) first = &display;
  }
  if (first) return first->id;
  return std::nullopt;
}

bool SimulatedDisplayServices::Flag(DisplayID id, DisplayFlag flag) {
  // Handled apart from Read, which raises for an offline or unknown display where this question
  // must answer false. The hook and the scripted failure are therefore applied here by hand.
  if (flag == DisplayFlag::Online) {
    if (mBeforeRead) mBeforeRead(id, DisplayReadName(flag));
    SimulatedFailure failure;
    if (Due(mReadFailures, QString::number(id) + '/' + DisplayReadName(flag), &failure))
      Raise(failure, DisplayReadName(flag));
    const SimulatedDisplay* display = Find(id);
    return display && display->online;
  }
  SimulatedDisplay& display = Read(id, DisplayReadName(flag));
  switch (flag) {
    case DisplayFlag::Online:
      return display.online;
    case DisplayFlag::Active:
      return display.active;
    case DisplayFlag::Asleep:
      return display.asleep;
    case DisplayFlag::Builtin:
      return display.builtin;
    case DisplayFlag::Main:
      // Asks MainDisplay instead of the display's own main field, so the fallback to the first
      // online display counts. A failure scripted for "MainDisplay" therefore surfaces here as
      // well.
      return MainDisplay() == id;
    case DisplayFlag::Captured:
      return display.captured;
    case DisplayFlag::InMirrorSet:
      return display.inMirrorSet;
    case DisplayFlag::InHWMirrorSet:
      return display.inHWMirrorSet;
    case DisplayFlag::AlwaysInMirrorSet:
      return display.alwaysInMirrorSet;
    case DisplayFlag::Stereo:
      return display.stereo;
    case DisplayFlag::CanSetPalette:
      return display.canSetPalette;
    case DisplayFlag::UsesOpenGLAcceleration:
      return display.usesOpenGLAcceleration;
  }
  return false;
}

qint64 SimulatedDisplayServices::Number(DisplayID id, DisplayNumber number) {
  SimulatedDisplay& display = Read(id, DisplayReadName(number));
  switch (number) {
    case DisplayNumber::Vendor:
      return display.vendor;
    case DisplayNumber::Model:
      return display.model;
    case DisplayNumber::Serial:
      return display.serial;
    case DisplayNumber::Unit:
      return display.unit;
  }
  return 0;
}

double SimulatedDisplayServices::Measure(DisplayID id, DisplayMeasure measure) {
  SimulatedDisplay& display = Read(id, DisplayReadName(measure));
  switch (measure) {
    case DisplayMeasure::Rotation:
      return display.rotation;
    case DisplayMeasure::PhysicalWidth:
      return display.widthMillimeters;
    case DisplayMeasure::PhysicalHeight:
      return display.heightMillimeters;
  }
  return 0;
}

DisplayBounds SimulatedDisplayServices::Bounds(DisplayID id) {
  SimulatedDisplay& display = Read(id, QStringLiteral("Bounds"));
  DisplayBounds bounds{display.left, display.top, 0, 0};
  // Without a current mode the position is kept and the size stays 0 by 0.
  if (display.currentMode >= 0) {
    // Reads the mode's data directly, so a failure scripted for the mode's Width or Height neither
    // shows here nor is used up.
    const DisplayModeData& data = display.modes[display.currentMode]->Data();
    bounds.width = static_cast<double>(data.width);
    bounds.height = static_cast<double>(data.height);
  }
  return bounds;
}

DisplayModeRef SimulatedDisplayServices::CurrentMode(DisplayID id) {
  SimulatedDisplay& display = Read(id, QStringLiteral("CurrentMode"));
  if (display.currentMode < 0) return nullptr;
  return display.modes[display.currentMode];
}

DictionaryRef SimulatedDisplayServices::InformationDictionary(DisplayID id) {
  return Read(id, QStringLiteral("InformationDictionary")).information;
}

std::optional<QList<DisplayModeRef>> SimulatedDisplayServices::AllModes(DisplayID id,
                                                                        const DictionaryRef&) {
  SimulatedDisplay& display = Read(id, QStringLiteral("AllModes"));
  QList<DisplayModeRef> modes;
  modes.reserve(display.modes.size());
  // The handles are shared, not cloned, so a mode taken from this list can be passed to Configure
  // and found again by ModeIndex.
  for (const SimulatedDisplayModeRef& mode : std::as_const(display.modes)) modes.append(mode);
  return modes;
}

QString SimulatedDisplayServices::StableIdentity(DisplayID id) {
  SimulatedDisplay& display = Read(id, QStringLiteral("StableIdentity"));
  // Display 7 without an identity of its own becomes "sim:7".
  return display.stableIdentity.isEmpty() ? QStringLiteral("sim:%1").arg(id)
                                          : display.stableIdentity;
}

std::optional<QList<ScreenRef>> SimulatedDisplayServices::Screens() {
  CheckServiceCall(QStringLiteral("Screens"));
  // An override is returned as it stands, nullopt included, without regard to which displays are
  // online.
  if (mScreensOverridden) return mScreenOverride;
  QList<ScreenRef> screens;
  for (const SimulatedDisplay& display : std::as_const(mDisplays))
    if (display.online && !display.screenName.isEmpty())
      screens.append(std::make_shared<PlainScreen>(display.id, display.screenName));
  return screens;
}

std::unique_ptr<DisplayTransaction> SimulatedDisplayServices::CreateTransaction() {
  return std::make_unique<SimulatedTransaction>(*this);
}

void SimulatedDisplayServices::RestoreColorSyncSettings() {
  CheckServiceCall(QStringLiteral("RestoreColorSync"));
  // Offline displays keep their mark, so one that is plugged in later still counts as adjusted.
  for (SimulatedDisplay& display : mDisplays)
    if (display.online) display.gammaAdjusted = false;
}

// There is no outside source to listen to, since the notices come from this class's own methods;
// the call only gives a scripted "Monitoring" failure its chance to raise.
void SimulatedDisplayServices::StartMonitoring() { CheckServiceCall(QStringLiteral("Monitoring")); }
