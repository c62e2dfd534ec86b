#pragma once
// The system's display services as the display model sees them: the online
// display list, each display's reads, its modes, its information dictionary,
// the screen list, the configuration transaction and the reconfiguration
// notices. Backends (simulated, X11 RandR) implement the pure virtuals and
// convert their own types into these; nothing of theirs leaks out.
//
// Failures: every read may raise a PlatformException (message, error number);
// the callers' guards decide what follows. All calls are made on the main
// thread.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/Dictionary.h"

class PendingModeRevert;
class DisplayReconfigurationListener;

// The system's display ID: unsigned 32-bit; stable for a display while it
// stays connected.
using DisplayID = quint32;

// One display mode as the system reports it. Handles are counted and can be
// passed back to DisplayTransaction::Configure to apply the mode. Every read
// may raise.
class DisplayModeHandle {
 public:
  virtual ~DisplayModeHandle() = default;
  // Sizes in points: the size of the desktop in this mode.
  virtual qint64 Width() const = 0;
  virtual qint64 Height() const = 0;
  virtual qint64 PixelWidth() const = 0;
  virtual qint64 PixelHeight() const = 0;
  // Hertz; 0 when the system does not know it.
  virtual double RefreshRate() const = 0;
  // Bits as listed in DisplayModeFlags.
  virtual quint32 IOFlags() const = 0;
  virtual qint32 IODisplayModeID() const = 0;
  virtual bool IsUsableForDesktopGUI() const = 0;
  // For example "--------RRRRRRRRGGGGGGGGBBBBBBBB"; may raise when the system
  // cannot tell.
  virtual QString PixelEncoding() const = 0;
};
using DisplayModeRef = std::shared_ptr<const DisplayModeHandle>;

// The I/O flag bits of a mode.
namespace DisplayModeFlags {
constexpr quint32 kValid = 0x1;
constexpr quint32 kSafe = 0x2;
constexpr quint32 kDefault = 0x4;
constexpr quint32 kAlwaysShow = 0x8;
constexpr quint32 kNotResize = 0x10;
constexpr quint32 kRequiresPan = 0x20;
constexpr quint32 kInterlaced = 0x40;
constexpr quint32 kNeverShow = 0x80;
constexpr quint32 kSimulscan = 0x100;
constexpr quint32 kNotPreset = 0x200;
constexpr quint32 kBuiltIn = 0x400;
constexpr quint32 kStretched = 0x800;
constexpr quint32 kNotGraphicsQuality = 0x1000;
constexpr quint32 kValidateAgainstDisplay = 0x2000;
constexpr quint32 kTelevision = 0x100000;
constexpr quint32 kValidForMirroring = 0x200000;
constexpr quint32 kAcceleratorBacked = 0x400000;
constexpr quint32 kValidForHiResolution = 0x800000;
constexpr quint32 kValidForAirPlay = 0x1000000;
constexpr quint32 kNative = 0x2000000;
// The flags X11 tells about a mode (preferred, interlaced) or that follow from
// it and the monitor's EDID; this system knows none of the others.
constexpr quint32 kKnown = kValid | kSafe | kDefault | kNative | kInterlaced;
}  // namespace DisplayModeFlags

// The values of a mode in one place, for backends that know them up front.
struct DisplayModeData {
  qint64 width = 0;
  qint64 height = 0;
  qint64 pixelWidth = 0;
  qint64 pixelHeight = 0;
  double refreshRate = 0;
  quint32 ioFlags = 0;
  qint32 ioDisplayModeID = 0;
  bool usableForDesktopGUI = true;
  QString pixelEncoding;
};

// A handle whose reads never fail; backends may derive from it to keep their
// own mode reference beside the values.
class PlainDisplayMode : public DisplayModeHandle {
 public:
  explicit PlainDisplayMode(DisplayModeData data) : mData(std::move(data)) {}
  const DisplayModeData& Data() const { return mData; }
  qint64 Width() const override { return mData.width; }
  qint64 Height() const override { return mData.height; }
  qint64 PixelWidth() const override { return mData.pixelWidth; }
  qint64 PixelHeight() const override { return mData.pixelHeight; }
  double RefreshRate() const override { return mData.refreshRate; }
  quint32 IOFlags() const override { return mData.ioFlags; }
  qint32 IODisplayModeID() const override { return mData.ioDisplayModeID; }
  bool IsUsableForDesktopGUI() const override { return mData.usableForDesktopGUI; }
  QString PixelEncoding() const override { return mData.pixelEncoding; }

 protected:
  DisplayModeData mData;
};

// The display's resource bundle, as an information dictionary may carry it
// under "DisplayBundle". Held in a QVariant as DisplayBundleRef.
class DisplayBundle {
 public:
  explicit DisplayBundle(QString path) : mPath(std::move(path)) {}
  const QString& Path() const { return mPath; }

 private:
  QString mPath;
};
using DisplayBundleRef = std::shared_ptr<const DisplayBundle>;
Q_DECLARE_METATYPE(DisplayBundleRef)

// One entry of the screen list.
class Screen {
 public:
  virtual ~Screen() = default;
  // Holds kScreenNumberKey with the screen's display ID as a number; may be
  // null.
  virtual DictionaryRef DeviceDescription() const = 0;
  virtual QString LocalizedName() const = 0;
};
using ScreenRef = std::shared_ptr<const Screen>;

inline const QString kScreenNumberKey = QStringLiteral("NSScreenNumber");

class PlainScreen : public Screen {
 public:
  PlainScreen(DisplayID display, QString localizedName);
  PlainScreen(DictionaryRef description, QString localizedName)
      : mDescription(std::move(description)), mName(std::move(localizedName)) {}
  DictionaryRef DeviceDescription() const override { return mDescription; }
  QString LocalizedName() const override { return mName; }

 private:
  DictionaryRef mDescription;
  QString mName;
};

// Read names for the Flag, Number and Measure calls.
enum class DisplayFlag {
  Online,
  Active,
  Asleep,
  Builtin,
  Main,
  Captured,
  InMirrorSet,
  InHWMirrorSet,
  AlwaysInMirrorSet,
  Stereo,
  CanSetPalette,
  UsesOpenGLAcceleration,
};
enum class DisplayNumber { Vendor, Model, Serial, Unit };
// Rotation in degrees clockwise; physical sizes in millimetres.
enum class DisplayMeasure { Rotation, PhysicalWidth, PhysicalHeight };
// Whether this system can tell the flag of a display: X11 has no sleep,
// capture, fixed mirror sets, stereo modes or acceleration to report.
bool IsKnownFlag(DisplayFlag flag);
QString DisplayReadName(DisplayFlag flag);
QString DisplayReadName(DisplayNumber number);
QString DisplayReadName(DisplayMeasure measure);

// In the global display space.
struct DisplayBounds {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// Bits of the flags a reconfiguration notice carries.
namespace DisplayChangeFlags {
// The notice sent before a change begins; listeners ignore it.
constexpr qint64 kBeginConfiguration = 0x1;
constexpr qint64 kMoved = 0x2;
constexpr qint64 kSetMain = 0x4;
constexpr qint64 kSetMode = 0x8;
constexpr qint64 kAdded = 0x10;
constexpr qint64 kRemoved = 0x20;
constexpr qint64 kEnabled = 0x100;
constexpr qint64 kDisabled = 0x200;
constexpr qint64 kMirror = 0x400;
constexpr qint64 kUnMirror = 0x800;
constexpr qint64 kDesktopShapeChanged = 0x1000;
}  // namespace DisplayChangeFlags

// One display configuration transaction: it is begun when created; Configure
// only stages a change, which reaches the display at Complete. After
// each step LastError() tells the system's error number, 0 for none. A
// transaction that is neither completed nor cancelled is cancelled when it is
// destroyed. Each step may also raise.
class DisplayTransaction {
 public:
  // Completion options.
  static constexpr int kForAppOnly = 0;
  static constexpr int kPermanently = 2;

  virtual ~DisplayTransaction() = default;
  virtual qint64 LastError() const = 0;
  virtual void Configure(DisplayID display, const DisplayModeRef& mode) = 0;
  virtual void Complete(int option) = 0;
  virtual void Cancel() = 0;
};

class DisplayServices {
 public:
  DisplayServices();
  virtual ~DisplayServices();
  DisplayServices(const DisplayServices&) = delete;
  DisplayServices& operator=(const DisplayServices&) = delete;

  // --- The display list -------------------------------------------------
  // The online displays in the system's order; nullopt when the system gives
  // no list.
  virtual std::optional<QList<DisplayID>> OnlineDisplays() = 0;
  virtual std::optional<DisplayID> MainDisplay() = 0;

  // --- Reads of one display ---------------------------------------------
  // Flag(id, Online) is false for an ID the system no longer knows (a display
  // that has gone); every other read of such an ID raises.
  virtual bool Flag(DisplayID display, DisplayFlag flag) = 0;
  virtual qint64 Number(DisplayID display, DisplayNumber number) = 0;
  virtual double Measure(DisplayID display, DisplayMeasure measure) = 0;
  virtual DisplayBounds Bounds(DisplayID display) = 0;
  // Null when the display has no current mode.
  virtual DisplayModeRef CurrentMode(DisplayID display) = 0;
  // Null when there is none. Values: QString, qint64, double, bool,
  // QByteArray, QVariantList, nested DictionaryRef or DisplayBundleRef; an
  // invalid QVariant stands for a null value.
  virtual DictionaryRef InformationDictionary(DisplayID display) = 0;
  // Every mode of the display, HiDPI modes included; nullopt when the system
  // gives no list. The options are passed through as the caller built them.
  virtual std::optional<QList<DisplayModeRef>> AllModes(DisplayID display,
                                                        const DictionaryRef& options) = 0;
  // An identity that survives reconnection and restarts of the program, for
  // the pending-revert record. Never shown; never parsed.
  virtual QString StableIdentity(DisplayID display) = 0;

  // --- Screens ----------------------------------------------------------
  // nullopt when there is no screen list.
  virtual std::optional<QList<ScreenRef>> Screens() = 0;

  // --- Changing modes ---------------------------------------------------
  // Begins a transaction. A completion with kForAppOnly is remembered and
  // reverted when the process ends (RevertSessionModes at quit, or
  // ReplayPendingRevert at the next start after a kill or crash); a later
  // kPermanently completion on the same display ends that. Backends only
  // implement CreateTransaction.
  std::unique_ptr<DisplayTransaction> BeginConfiguration();

  // The folder of the pending-revert record; empty (the default) keeps it in
  // memory only. Start-up sets the support folder before ReplayPendingRevert.
  void SetPendingRevertFolder(const QString& folder);
  QString PendingRevertFolder() const;
  // At start, before the first display list: reverts what an earlier run
  // left applied for itself only.
  void ReplayPendingRevert();
  // At quit: reverts every mode this run applied for itself only and not
  // made permanent since.
  void RevertSessionModes();
  // Starts a watcher process (returning the program's end of its socket, or
  // -1 with errno) that sets this run's modes for itself only back if the
  // program ends before they are settled; none (the default) starts none.
  void SetRevertWatcherLauncher(std::function<int(const QString& folder)> launcher);
  // The confirmation of a mode for the running application only ends in
  // msFromNow: the watcher sets the mode back then (after a short grace for
  // the program's own revert) unless the program has settled it, even while
  // the program is stopped or hung.
  void SetSessionModesDeadline(qint64 msFromNow);
  // True when the watcher has set the display's mode back itself at that
  // deadline; the change is settled then, and nothing is to be reverted.
  bool RevertedByWatcher(DisplayID display);

  // --- Colour -----------------------------------------------------------
  // Puts every display's colour settings back to the system's own: each
  // gamma ramp becomes the plain linear ramp again. Raises PlatformException
  // when a display refuses.
  virtual void RestoreColorSyncSettings() = 0;

  // --- Reconfiguration notices ------------------------------------------
  // Listeners are DisplayReconfigurationListener objects; they add and remove
  // themselves.
  void AddListener(DisplayReconfigurationListener* listener);
  void RemoveListener(DisplayReconfigurationListener* listener);
  qsizetype ListenerCount() const { return mListeners.size(); }

 protected:
  // Begins the backend's own transaction; LastError() reports the begin step.
  virtual std::unique_ptr<DisplayTransaction> CreateTransaction() = 0;
  // Called when the first listener arrives and after the last one leaves;
  // StartMonitoring may raise when notices cannot be had.
  virtual void StartMonitoring() {}
  virtual void StopMonitoring() {}
  // Backends call this on the main thread for every change notice.
  void NotifyReconfiguration(DisplayID display, qint64 flags);

 private:
  friend class PendingModeRevert;
  QList<DisplayReconfigurationListener*> mListeners;
  std::unique_ptr<PendingModeRevert> mPendingRevert;
};

// Receives reconfiguration notices for as long as it exists: it registers
// with the installed display services when constructed (raising when they
// cannot deliver notices) and unregisters when destroyed.
class DisplayReconfigurationListener {
 public:
  DisplayReconfigurationListener();
  virtual ~DisplayReconfigurationListener();
  DisplayReconfigurationListener(const DisplayReconfigurationListener&) = delete;
  DisplayReconfigurationListener& operator=(const DisplayReconfigurationListener&) = delete;

  // flags: DisplayChangeFlags bits.
  virtual void DisplayReconfiguration(qint64 display, qint64 flags) = 0;

 private:
  friend class DisplayServices;
  DisplayServices* mServices = nullptr;
};

namespace Platform {
// The simulated backend (no displays) until start-up installs another.
// Replacing the services first reverts the modes the old ones applied for
// the running application only.
DisplayServices& displayServices();
void SetDisplayServices(std::unique_ptr<DisplayServices> services);
}  // namespace Platform
