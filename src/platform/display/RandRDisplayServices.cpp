/*
 * Answers display queries from a cached RandR state and the model built from it, and changes modes
 * through a transaction. Notices from the server only mark parts of the state stale; the next
 * query re-reads those parts and rebuilds the model. Listeners are told the difference between the
 * model they last heard of and the present one. A transaction grabs the server, re-reads the
 * state, collects settings and applies them together, then marks everything stale. A lost
 * connection is final: state and model are emptied and later reads fail or find no display.
 */
#include "platform/display/RandRDisplayServices.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/x11/X11Connection.h"

namespace {

// The RandR rotation bit for 0 degrees. RandR rotations are bit masks, so an unrotated CRTC has 1
// here and not 0.
constexpr quint16 kNoRotation = 1;

// Millimetres for a new screen size at the screen's present density.
int Millimetres(int pixels, int currentPixels, int currentMm) {
  // Keeps the DPI that clients derive from the screen size steady: a screen of 1920 pixels and 508
  // mm that grows to 3840 pixels is given 1016 mm.
  if (currentPixels > 0 && currentMm > 0)
    return int(std::lround(double(pixels) * currentMm / currentPixels));
  // Without a usable present size 96 DPI is assumed: 1920 pixels become 508 mm.
  return int(std::lround(pixels * 25.4 / 96));
}

struct Extent {
  int width = 0;
  int height = 0;
};

// The screen area the enabled CRTCs cover, with the staged settings.
Extent Cover(const RandR::ScreenState& state, const QList<RandR::CrtcSetting>& staged) {
  Extent e;
  for (const RandR::Crtc& crtc : state.crtcs) {
    // A staged setting replaces what the server reports for its CRTC, so the result is the layout
    // after the change, not before it.
    auto it = std::find_if(staged.begin(), staged.end(),
                           [&](const auto& s) { return s.crtc == crtc.id; });
    int x = crtc.x, y = crtc.y, w = crtc.width, h = crtc.height;
    if (it != staged.end()) {
      const RandR::Mode* mode = state.FindMode(it->mode);
      if (!mode) continue;
      x = it->x;
      y = it->y;
      w = mode->width;
      h = mode->height;
      // The axes are swapped before scaling, since the scale applies to the rotated picture:
      // 1920x1080 turned by 90 degrees at scale 1.5 covers 1620x2880. Rounding up keeps a partly
      // covered last pixel inside the screen, so 1366 at 1.25 (1707.5) counts as 1708.
      if (RandR::SwapsAxes(it->rotation)) std::swap(w, h);
      w = int(std::ceil(w * crtc.scaleX));
      h = int(std::ceil(h * crtc.scaleY));
    } else if (!crtc.mode) {
      continue;
    }
    // The screen starts at 0,0, so only right and bottom edges matter: a CRTC 2560 wide at x 1920
    // needs a width of 4480, whatever lies to its left.
    e.width = std::max(e.width, x + w);
    e.height = std::max(e.height, y + h);
  }
  return e;
}

// What the screen must be: the cover, within the server's limits' lower end.
Extent ScreenFor(const RandR::ScreenState& state, const QList<RandR::CrtcSetting>& staged) {
  // With nothing staged this measures the state as it was read, which is how Apply finds the final
  // fit. The minimum also gives a valid size when no CRTC is on and the cover is 0x0.
  const Extent cover = Cover(state, staged);
  return {std::max(cover.width, state.minWidth), std::max(cover.height, state.minHeight)};
}

}  // namespace

// One transaction: the server stays grabbed from begin to complete or
// cancel, so that no other client changes the state staged against.
class RandRTransaction : public DisplayTransaction {
 public:
  // Beginning can fail without throwing: mBegun then stays false or mEnded is already set,
  // LastError tells why, and Configure and Complete answer kInvalidOperation. The caller should
  // therefore look at LastError before staging.
  explicit RandRTransaction(RandRDisplayServices& services) : mServices(services) { Begin(); }
  ~RandRTransaction() override {
    // A transaction dropped without Complete or Cancel must still release the grab, or the other X
    // clients would stay blocked.
    if (mBegun && !mEnded) Cancel();
  }

  qint64 LastError() const override { return mLastError; }

  void Configure(DisplayID display, const DisplayModeRef& mode) override {
    if (!mBegun || mEnded) {
      mLastError = RandR::Error::kInvalidOperation;
      return;
    }
    mLastError = Stage(display, std::dynamic_pointer_cast<const RandRMode>(mode));
  }

  void Complete(int option) override {
    if (!mBegun || mEnded) {
      mLastError = RandR::Error::kInvalidOperation;
      return;
    }
    // Both options apply the change; the record of a change for the
    // running application only is kept by DisplayServices.
    mLastError = (option == kPermanently || option == kForAppOnly) ? Apply()
                                                                   : RandR::Error::kIllegalArgument;
    // Ends the transaction on failure too, so a failed one cannot be completed again; a new one
    // has to be created.
    End();
  }

  void Cancel() override {
    mLastError = RandR::Error::kNone;
    // Nothing reaches the server before Apply, so there is no setting to undo here, only the grab
    // to release.
    if (mBegun && !mEnded) End();
  }

 private:
  RandRConnection& Connection() { return *mServices.mConnection; }
  const RandR::ScreenState& State() const { return mServices.mState; }

  void Begin() {
    if (mServices.mLost) {
      mLastError = RandR::Error::kInvalidConnection;
      return;
    }
    mLastError = Connection().Grab();
    if (mLastError) return;
    mBegun = true;
    // The state to stage against is read under the grab.
    bool read = false;
    try {
      read = mServices.Reload();
    } catch (...) {
      // The destructor does not run when the constructor throws, so the grab has to be released
      // here.
      End();
      throw;
    }
    if (!read) {
      mLastError = RandR::Error::kInvalidConnection;
      End();
    }
  }

  void End() {
    mEnded = true;
    Connection().Ungrab();
    // Whatever was applied, the cached state may no longer match the server. Marking all of it
    // stale makes the next query read it anew.
    mServices.mPending.everything = true;
  }

  int Stage(DisplayID display, const RandRModeRef& mode) {
    // A mode is accepted only for the output it was made for, and only while that output still
    // lists it. The mode may come from a list made before the grab, so it is checked against the
    // state just read. A handle that is not a RandRMode arrives here as null and is refused as
    // well.
    const RandR::Output* output = State().FindOutput(display);
    if (!output || !output->connected || !mode || mode->Output() != display ||
        !output->modes.contains(mode->Xid()) || !State().FindMode(mode->Xid()))
      return RandR::Error::kIllegalArgument;
    RandR::CrtcSetting setting;
    if (const RandR::Crtc* crtc = output->crtc ? State().FindCrtc(output->crtc) : nullptr) {
      // Only the mode changes: position, rotation and the CRTC's whole output list are kept, so
      // displays mirrored on this CRTC change together.
      setting = {crtc->id, crtc->x, crtc->y, mode->Xid(), crtc->rotation, crtc->outputs};
      if (setting.outputs.isEmpty()) setting.outputs = {display};
    } else {
      // Turning an output on: a free CRTC, right of everything shown.
      const RandR::Crtc* free = nullptr;
      for (quint32 id : output->crtcs) {
        const RandR::Crtc* crtc = State().FindCrtc(id);
        // A CRTC staged earlier in this transaction still looks free in the state that was read,
        // so without IsStaged two outputs being turned on could be given the same one.
        if (crtc && !crtc->mode && crtc->outputs.isEmpty() && !IsStaged(id)) {
          free = crtc;
          break;
        }
      }
      if (!free) return RandR::Error::kNoneAvailable;
      // The cover includes what is already staged, so outputs turned on together line up. Beside a
      // desktop 1920 wide, a first one with a 1280 wide mode goes to x 1920 and a second to x
      // 3200.
      setting = {free->id, Cover(State(), mStaged).width, 0, mode->Xid(), kNoRotation, {display}};
    }
    // One setting per CRTC, the last one staged: configuring a lit display twice replaces its
    // first setting.
    mStaged.erase(std::remove_if(mStaged.begin(), mStaged.end(),
                                 [&](const auto& s) { return s.crtc == setting.crtc; }),
                  mStaged.end());
    mStaged.append(setting);
    return RandR::Error::kNone;
  }

  bool IsStaged(quint32 crtc) const {
    return std::any_of(mStaged.begin(), mStaged.end(),
                       [&](const auto& s) { return s.crtc == crtc; });
  }

  int SetSize(const Extent& e) {
    const RandR::ScreenState& s = State();
    return Connection().SetScreenSize(e.width, e.height, Millimetres(e.width, s.width, s.mmWidth),
                                      Millimetres(e.height, s.height, s.mmHeight));
  }

  // Grows the screen first when the new CRTCs need more room, sets them,
  // then fits the screen to what they cover. A failure puts back what was
  // already changed.
  int Apply() {
    if (mStaged.isEmpty()) return RandR::Error::kNone;
    // This reference stays the state from before the change, because nothing in Apply reloads
    // mState. The old screen size and the rollback below depend on that.
    const RandR::ScreenState& s = State();
    const Extent before{s.width, s.height};
    const Extent needed = ScreenFor(s, mStaged);
    // Each axis takes the larger of old and new, since old and new CRTC settings coexist while the
    // loop runs and RandR refuses a CRTC reaching outside the screen. Going from 1920x1080 to
    // 2560x720 passes through 2560x1080.
    const Extent grown{std::max(before.width, needed.width),
                       std::max(before.height, needed.height)};
    const bool grow = grown.width != before.width || grown.height != before.height;
    if (grow)
      if (const int error = SetSize(grown)) return error;
    QList<RandR::CrtcSetting> applied;
    for (const RandR::CrtcSetting& setting : std::as_const(mStaged)) {
      const int error = Connection().SetCrtc(setting, s.configTimestamp);
      if (error) {
        // Undone in reverse order, and before the screen shrinks again, so that no CRTC set here
        // still needs the larger size.
        for (auto it = applied.rbegin(); it != applied.rend(); ++it)
          if (const RandR::Crtc* old = s.FindCrtc(it->crtc))
            Connection().SetCrtc({old->id, old->x, old->y, old->mode, old->rotation, old->outputs},
                                 s.configTimestamp);
        if (grow) SetSize(before);
        return error;
      }
      applied.append(setting);
    }
    try {
      // The server knows the exact size of a transformed CRTC; ask it.
      const RandR::ScreenState now = Connection().ReadState();
      const Extent fit = ScreenFor(now, {});
      if (fit.width != now.width || fit.height != now.height) SetSize(fit);
    } catch (const PlatformException& e) {
      // The modes are set; a screen left larger than needed is harmless.
      CoreBasicUI::DebugLogTQR(
          QStringLiteral("Lumetra: unable to fit the screen to the displays: ") + e.Message());
    }
    // A connection that died on the way is reported even when no single step returned an error.
    return Connection().IsAlive() ? RandR::Error::kNone : RandR::Error::kInvalidConnection;
  }

  RandRDisplayServices& mServices;
  QList<RandR::CrtcSetting> mStaged;
  qint64 mLastError = 0;
  bool mBegun = false;
  bool mEnded = false;
};

std::unique_ptr<RandRDisplayServices> RandRDisplayServices::Open(const QByteArray& displayName,
                                                                 QString* why) {
  return Open(RandRConnection::Open(displayName, why));
}

std::unique_ptr<RandRDisplayServices> RandRDisplayServices::Open(
    std::shared_ptr<X11Connection> connection, QString* why) {
  return Open(RandRConnection::Open(std::move(connection), why));
}

std::unique_ptr<RandRDisplayServices> RandRDisplayServices::Open(
    std::unique_ptr<RandRConnection> connection) {
  if (!connection) return nullptr;
  std::unique_ptr<RandRDisplayServices> services(new RandRDisplayServices(std::move(connection)));
  // Has to come before the services are handed out, so that the ramps kept are those found at the
  // start and not ones set later. A failure here is logged and does not prevent opening.
  services->KeepStartGamma();
  return services;
}

void RandRDisplayServices::KeepStartGamma() {
  try {
    if (!Reload()) return;
  } catch (const PlatformException& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: the gamma ramps could not be read: ") +
                             e.Message());
    return;
  }
  // A linear ramp is kept as none: restoring gives the linear one back.
  std::vector<quint32> crtcs;
  // The ramps come back in the order of the IDs asked for, which is why one index serves both
  // lists below. A CRTC whose ramp could not be read has an empty entry and is skipped.
  for (const RandR::Crtc& crtc : mState.crtcs) crtcs.push_back(crtc.id);
  std::vector<std::optional<RandR::GammaRamp>> ramps = mConnection->ReadGammas(crtcs);
  for (size_t i = 0; i < crtcs.size(); ++i)
    if (ramps[i] && !ramps[i]->IsLinear()) mStartGamma.insert(crtcs[i], std::move(*ramps[i]));
}

RandRDisplayServices::RandRDisplayServices(std::unique_ptr<RandRConnection> connection)
    : mConnection(std::move(connection)),
      mDelivery({this, "DeliverNotices"}, {0, 0, kNoticeGapMs}, [this] { DeliverNotices(); }) {
  // The connection's events are read by its event loop (Qt's, or the
  // notifier of a connection of its own).
  if (QCoreApplication::instance()) mContext = std::make_unique<QObject>();
  mConnection->OnNotices([this] { TakeNotices(); });
}

RandRDisplayServices::~RandRDisplayServices() = default;

QString RandRDisplayServices::Description() const {
  return QStringLiteral("X11 RandR 1.%1 on %2")
      .arg(mConnection->RandRMinorVersion())
      .arg(mConnection->DisplayName());
}

bool RandRDisplayServices::Reload() { return Update(RandR::Stale{true}); }

// Takes its argument by value because CatchUp passes mPending itself, which is cleared before the
// read. Returns false only when the connection is lost; an error on a live connection is thrown.
bool RandRDisplayServices::Update(RandR::Stale stale) {
  if (mLost) return false;
  mPending = {};
  try {
    // Kept so that the lists which did not change can be shared with the fresh state. When Refresh
    // reports no change, the model stays as it is.
    const RandR::ScreenState earlier = mState;
    if (mConnection->Refresh(mState, stale)) {
      ShareWithEarlier(mState, earlier);
      mModel = RandRDisplayModel::Build(mState);
    }
  } catch (const PlatformException&) {
    if (mConnection->IsAlive()) {
      // Which parts were read before the failure is unknown, so everything is marked and the next
      // query tries again.
      mPending.everything = true;
      throw;
    }
    LoseConnection();
    return false;
  }
  // Tells OnlineDisplays that this read has not been listed yet, so it may answer from it without
  // asking the server once more.
  mUnlisted = true;
  return true;
}

void RandRDisplayServices::PollNotices() {
  if (mLost) return;
  Mark(mConnection->DrainNotices());
}

void RandRDisplayServices::TakeNotices() {
  if (mLost) return;
  Mark(mConnection->TakeNotices());
}

void RandRDisplayServices::Mark(const QList<RandR::Notice>& notices) {
  // Checked before the list, since reading the notices may be what reveals the lost connection,
  // and the list can then be empty.
  if (!mConnection->IsAlive()) {
    LoseConnection();
    return;
  }
  if (notices.isEmpty()) return;
  for (const RandR::Notice& notice : notices)
    RandR::MarkStale(mState, mConnection->EdidAtom(), notice, mPending);
  // Most notices repeat what was read.
  if (mPending.Any()) QueueDelivery();
}

void RandRDisplayServices::QueueDelivery() {
  if (mContext) mDelivery.Request();
}

void RandRDisplayServices::DeliverNotices() {
  if (!mMonitoring) return;
  try {
    CatchUp();
    const auto changes = RandRChanges(mNotified, mModel);
    // Moved on before the listeners run, so a difference is told once. The loop uses its own list
    // of IDs and flags, so a listener whose query rebuilds the model does not disturb it.
    mNotified = mModel;
    for (const auto& [display, flags] : changes) NotifyReconfiguration(display, flags);
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display change notification failed: ") +
                             FailureMessage(e));
  }
}

void RandRDisplayServices::LoseConnection() {
  if (mLost) return;
  mLost = true;
  mPending = {};
  // Makes the next OnlineDisplays go through Update, which fails, so that it returns nullopt and
  // not an empty list.
  mUnlisted = false;
  mModel = RandRDisplayModel();
  mState = RandR::ScreenState();
  CoreBasicUI::DebugLogTQR(
      QStringLiteral("Lumetra: the connection to X display %1 was lost; no displays can be read.")
          .arg(mConnection->DisplayName()));
  QueueDelivery();  // the listeners hear that every display is gone
}

void RandRDisplayServices::CatchUp() {
  if (mPending.Any()) Update(mPending);
}

// The reference points into mModel and lasts only until the next update; callers copy what they
// need before anything else is read.
const RandRDisplay& RandRDisplayServices::Read(DisplayID id) {
  CatchUp();
  const RandRDisplay* display = mModel.Find(id);
  if (!display)
    throw PlatformException(QStringLiteral("display %1 is not connected").arg(id),
                            RandR::Error::kIllegalArgument);
  return *display;
}

std::optional<QList<DisplayID>> RandRDisplayServices::OnlineDisplays() {
  PollNotices();
  // The first listing after a read reuses that read. A second one in a row finds mUnlisted false
  // and checks with the server, so a caller that polls the list sees changes even without notices.
  if (mPending.Any() || !mUnlisted) {
    // Notices still on their way are not waited for: the timestamps tell.
    RandR::Stale stale = mPending;
    stale.unheard = true;
    if (!Update(stale)) return std::nullopt;
  }
  mUnlisted = false;
  QList<DisplayID> ids;
  for (const RandRDisplay& d : mModel.displays) ids.append(d.id);
  return ids;
}

std::optional<DisplayID> RandRDisplayServices::MainDisplay() {
  CatchUp();
  return mModel.Main();
}

bool RandRDisplayServices::Flag(DisplayID id, DisplayFlag flag) {
  // The one flag that can be asked of an unknown ID: it answers false where the others throw.
  if (flag == DisplayFlag::Online) {
    CatchUp();
    return mModel.Find(id) != nullptr;
  }
  const RandRDisplay& d = Read(id);
  switch (flag) {
    case DisplayFlag::Active:
      return d.active;
    case DisplayFlag::Builtin:
      return d.builtin;
    case DisplayFlag::Main:
      return d.main;
    case DisplayFlag::InMirrorSet:
    case DisplayFlag::InHWMirrorSet:
      return d.mirrored;  // one CRTC scans out both: mirroring in hardware
    case DisplayFlag::CanSetPalette:
      return d.canSetPalette;
    default:
      return false;  // X11 has no sleep, capture, fixed mirror sets or stereo modes to report
  }
}

qint64 RandRDisplayServices::Number(DisplayID id, DisplayNumber number) {
  const RandRDisplay& d = Read(id);
  switch (number) {
    case DisplayNumber::Vendor:
      return d.vendor;
    case DisplayNumber::Model:
      return d.model;
    case DisplayNumber::Serial:
      return d.serial;
    case DisplayNumber::Unit:
      return d.unit;
  }
  return 0;
}

double RandRDisplayServices::Measure(DisplayID id, DisplayMeasure measure) {
  const RandRDisplay& d = Read(id);
  switch (measure) {
    case DisplayMeasure::Rotation:
      return d.rotation;
    case DisplayMeasure::PhysicalWidth:
      return d.widthMm;
    case DisplayMeasure::PhysicalHeight:
      return d.heightMm;
  }
  return 0;
}

QString RandRDisplayServices::ConnectorName(DisplayID id) { return Read(id).connector; }

DisplayBounds RandRDisplayServices::Bounds(DisplayID id) { return Read(id).bounds; }

DisplayModeRef RandRDisplayServices::CurrentMode(DisplayID id) { return Read(id).Current(); }

DictionaryRef RandRDisplayServices::InformationDictionary(DisplayID id) {
  const RandRDisplay& d = Read(id);
  if (!d.information) throw PlatformException(d.informationError, RandR::Error::kIllegalArgument);
  // A copy: the caller may change it, the next read must not see that.
  return std::make_shared<Dictionary>(*d.information);
}

std::optional<QList<DisplayModeRef>> RandRDisplayServices::AllModes(DisplayID id,
                                                                    const DictionaryRef&) {
  // Builds the modes anew on each call, so the list is the caller's own and its handles can be
  // moved out. The options dictionary is not looked at.
  QList<RandRModeRef> modes = Read(id).Modes();
  return QList<DisplayModeRef>(std::make_move_iterator(modes.begin()),
                               std::make_move_iterator(modes.end()));
}

QString RandRDisplayServices::StableIdentity(DisplayID id) { return Read(id).stableIdentity; }

std::optional<QList<ScreenRef>> RandRDisplayServices::Screens() {
  CatchUp();
  if (mLost) return std::nullopt;
  QList<ScreenRef> screens;
  for (const RandRDisplay& d : mModel.displays)
    if (d.active)
      screens.append(std::make_shared<PlainScreen>(
          d.id, d.productName.isEmpty() ? d.connector : d.productName));
  return screens;
}

void RandRDisplayServices::RestoreColorSyncSettings() {
  CatchUp();
  if (mLost)
    throw PlatformException(QStringLiteral("the X display is gone"),
                            RandR::Error::kInvalidConnection);
  // CRTCs that are off are left alone. The first failure throws, so those after it in the list are
  // not reset.
  for (const RandR::Crtc& crtc : mState.crtcs) {
    if (!crtc.mode) continue;
    // The desktop's own ramp (a calibration, a night light), else linear.
    if (const int error = mConnection->SetGamma(crtc.id, mStartGamma.value(crtc.id)))
      throw PlatformException(
          QStringLiteral("the gamma ramp of CRTC %1 could not be reset").arg(crtc.id), error);
  }
}

// The server is grabbed from this call on, so the transaction should be short-lived, and it must
// not outlive these services, which it refers to.
std::unique_ptr<DisplayTransaction> RandRDisplayServices::CreateTransaction() {
  return std::make_unique<RandRTransaction>(*this);
}

void RandRDisplayServices::StartMonitoring() {
  if (!mContext)
    throw PlatformException(QStringLiteral("display notices need a running application"));
  // The changes from what was last read on are told.
  PollNotices();
  CatchUp();
  if (mLost)
    throw PlatformException(QStringLiteral("the X server connection is closed"),
                            RandR::Error::kInvalidConnection);
  // The baseline for the first comparison. Taken after catching up, so changes from before
  // monitoring are not reported as new.
  mNotified = mModel;
  mMonitoring = true;
}

// A delivery already queued still runs, but returns at once on seeing this flag.
void RandRDisplayServices::StopMonitoring() { mMonitoring = false; }

std::unique_ptr<DisplayServices> CreateDisplayServices(const QByteArray& displayName) {
  // The reason logged when no display name is given and the application has no X11 connection; a
  // failed Open is given the string to put its own reason in.
  QString why = QStringLiteral("the application has no X11 display");
  std::unique_ptr<RandRDisplayServices> randr;
  if (!displayName.isEmpty()) {
    randr = RandRDisplayServices::Open(displayName, &why);
  } else if (std::shared_ptr<X11Connection> application = X11Connection::ForApplication()) {
    // Qt's own connection: no second one for the displays.
    randr = RandRDisplayServices::Open(std::move(application), &why);
  }
  if (randr) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display services: ") + randr->Description());
    return randr;
  }
  CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display services: simulated, because ") + why);
  return std::make_unique<SimulatedDisplayServices>();
}
