/*
 * Builds a text key from the displays online, lets Finder scripts read or set the icon positions,
 * and keeps the captured texts in one table under those keys. Capture and restore first consult
 * the permission cache, then go through RunAppleScript, whose empty result means there is nothing
 * to use. RequestRestoreDesktopLayout notes the current key and arms one delayed call;
 * RestoreAfterDisplayChange or Shutdown takes that key and goes on only while the arrangement
 * still matches it. The table starts out null, so capture and restore call LoadLayouts before
 * touching it. All state sits in namespace variables without locks.
 */
#include "display/DesktopLayoutManager.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "display/MetadataValues.h"
#include "display/StoredDictionaries.h"
#include "foundation/CorePreferences.h"
#include "foundation/ResetRegistry.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/display/DisplayServices.h"

namespace DesktopLayoutManager {

DictionaryRef layouts;
QString mRestoreExpectedKey;
bool mShuttingDown = false;
qint64 mFinderPermission = kUnknownStatus;
double mPermissionCheckedAt = 0;
FinderPermissionRequestRef mPermissionRequest;
// Kept apart from mFinderPermission so that a status confirmed again and again is logged once,
// while its time stamp is still renewed.
qint64 mLastPermissionLogged = kUnknownStatus;

namespace {

// Only the address matters: it makes the call key below distinct from keys of other modules that
// use the same name.
const char kModule = 0;
// Arming, cancelling and asking all use this one key, so they refer to the same pending call.
const Scheduler::CallKey kRestoreKey{&kModule, "RestoreAfterDisplayChange"};
const QString kLayoutsKey = QStringLiteral("DesktopLayouts");
const QString kRememberKey = QStringLiteral("RememberDesktopIconPositions");

void Log(const QString& line) { CoreBasicUI::DebugLogTQR(line); }

void LogOptionalFailure(const std::exception& e) {
  Log(QStringLiteral("Lumetra: optional desktop layout operation failed: ") + FailureMessage(e));
}

bool RememberDesktopIconPositions() {
  return CorePreferences::GetPrefsBoolValue(kRememberKey, QString(), false);
}

// The scheduler's clock counts milliseconds while the freshness limit is in microseconds: 180000
// ms becomes 180000000.
double NowMicroseconds() { return double(Scheduler::CurrentClock().NowMs()) * 1000.0; }

// Plain decimal notation, whole numbers without a fraction, the same way
// every time.
QString PlainNumber(double value) {
  // Below 1e15 a whole double converts to qint64 exactly, so 1440.0 gives "1440", and negative
  // zero gives "0" rather than a second spelling of the same place. Stored layouts are found by
  // these texts, so a change of format would orphan them.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return QString::number(qint64(value));
  return QString::number(value, 'g', 15);
}

// Every line ending (CR LF, LF, CR) as CR.
QString WithCrLineEnds(QString text) {
  // The pair goes first; otherwise "a\r\nb" would become "a\r\rb" with an empty line in between.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return text;
}

// Characters a script literal has no escape for: written as their code
// joined onto the text, so that none reaches the source raw.
bool NeedsCharacterId(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// The last "||" as a search from the start finds it, each next search
// starting two characters after the previous hit; -1 when there is none.
qsizetype LastSeparator(const QString& line) {
  // In "/D/a||b||10,20" the hits are at 4 and 7, so 7 is returned and the path "/D/a||b" keeps its
  // own bars.
  qsizetype last = -1;
  for (qsizetype hit = line.indexOf(QStringLiteral("||")); hit >= 0;
       hit = line.indexOf(QStringLiteral("||"), hit + 2))
    last = hit;
  return last;
}

// One "copy {…} to end of entries" line, or empty for a line that does not
// parse.
QString RestoreEntry(const QString& line) {
  // The text after the last separator must be exactly two whole numbers, negative ones included.
  // "/D/a||12,-40" gives copy {"/D/a",12,-40} to end of entries, while "/D/a||12" or "/D/a||1.5,2"
  // gives nothing, so one damaged line costs only its own icon.
  if (line.isEmpty()) return {};
  const qsizetype separator = LastSeparator(line);
  if (separator < 0) return {};
  const QString path = line.left(separator);
  const QStringList position = line.mid(separator + 2).split(QLatin1Char(','));
  if (position.size() != 2) return {};
  bool xOk = false, yOk = false;
  const qint64 x = position[0].trimmed().toLongLong(&xOk);
  const qint64 y = position[1].trimmed().toLongLong(&yOk);
  if (!xOk || !yOk) return {};
  return QStringLiteral("copy {\"") + EscapeAppleScriptString(path) + QStringLiteral("\",") +
         QString::number(x) + QLatin1Char(',') + QString::number(y) +
         QStringLiteral("} to end of entries");
}

// The key of the arrangement now, when scripts may run; empty otherwise.
QString ScriptableArrangementKey() {
  return FinderAutomationAvailable() ? CurrentResolutionKey() : QString();
}

// Writes without a null check, so callers run LoadLayouts first.
void StoreLayouts() { StoredDictionaries::Write(kLayoutsKey, layouts); }

}  // namespace

// ---- Layouts

QString CurrentResolutionKey() {
  // An example with one display lacking a preferences key: vendor 7, model 3, serial 0 and unit 1
  // at the origin give "7-3-0-1:0,0,1440,900:main". Several displays are joined with "|".
  // Position, size and main flag are all part of the key, so moving a display or choosing another
  // main one makes a different arrangement.
  try {
    DisplayServices& services = Platform::displayServices();
    QStringList entries;
    // No list and an empty list both end in an empty key, which callers take as no arrangement to
    // work with.
    if (const std::optional<QList<DisplayID>> online = services.OnlineDisplays()) {
      for (DisplayID id : *online) {
        DisplayBounds bounds;
        try {
          bounds = services.Bounds(id);
        } catch (const PlatformException&) {
          continue;  // a display without readable bounds has no place in the arrangement
        }
        QString identity;
        if (const DictionaryRef information = services.InformationDictionary(id))
          identity = MetadataValues::PrefsKey(information);
        // The four numbers stand in only when the information dictionary is absent or yields no
        // key.
        if (identity.isEmpty())
          identity = QStringList{QString::number(services.Number(id, DisplayNumber::Vendor)),
                                 QString::number(services.Number(id, DisplayNumber::Model)),
                                 QString::number(services.Number(id, DisplayNumber::Serial)),
                                 QString::number(services.Number(id, DisplayNumber::Unit))}
                         .join(QLatin1Char('-'));
        QString entry = identity + QLatin1Char(':') +
                        QStringList{PlainNumber(bounds.left), PlainNumber(bounds.top),
                                    PlainNumber(bounds.width), PlainNumber(bounds.height)}
                            .join(QLatin1Char(','));
        if (services.Flag(id, DisplayFlag::Main)) entry += QStringLiteral(":main");
        entries.append(entry);
      }
    }
    // One order everywhere: by text, then by exact spelling.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
      // The second comparison decides between entries that TextCompare calls equal, so the key
      // does not depend on the order in which the system lists the displays.
      const int folded = TextCompare(a, b);
      return folded != 0 ? folded < 0 : a < b;
    });
    return entries.join(QLatin1Char('|'));
  } catch (const std::exception& e) {
    LogOptionalFailure(e);
    return {};
  }
}

// A main display in a 1440 by 900 mode gives "1440x900". Nothing is caught here; the restore,
// which calls this, handles what is raised.
QString LegacyResolutionKey() {
  DisplayServices& services = Platform::displayServices();
  const std::optional<DisplayID> main = services.MainDisplay();
  if (!main) return {};
  const DisplayModeRef mode = services.CurrentMode(*main);
  if (!mode) return {};
  return QString::number(mode->Width()) + QLatin1Char('x') + QString::number(mode->Height());
}

QString RunAppleScript(const QString& body) {
  // Asked again even though capture and restore already did, because this function can be called
  // directly and must not send events without permission.
  if (!FinderAutomationAvailable()) return {};
  try {
    // The guard returns an empty text when Finder keeps the icons sorted by itself, as positions
    // set by hand would not hold then. Callers see the same empty result as after a failure, so a
    // capture under such an arrangement leaves the stored layout alone.
    const QStringList lines{
        QStringLiteral("with timeout of 1 second"),
        QStringLiteral("tell application \"Finder\""),
        QStringLiteral(
            "  set desktopArrangement to arrangement of icon view options of desktop window"),
        QStringLiteral(
            "  if desktopArrangement is not in {not arranged, snap to grid} then return \"\""),
        QStringLiteral("end tell"),
        body,
        QStringLiteral("end timeout"),
    };
    // The body may bring other line endings; the whole source is brought to CR before it is
    // compiled.
    const QString source = WithCrLineEnds(lines.join(QLatin1Char('\r')));
    const std::unique_ptr<FileManagerScript> script = Platform::fileManagerAutomation().NewScript();
    script->Compile(source);
    // Checked before Execute, so a script that did not compile is never run.
    if (script->LastError() != 0) {
      Log(QStringLiteral("Lumetra: desktop icon script could not compile: ") +
          QString::number(script->LastError()));
      return {};
    }
    script->Execute();
    const qint64 error = script->LastError();
    if (error != 0) {
      // A refusal can come after the cache said allowed. Storing it here makes the following calls
      // stop at the permission test until another status is set, instead of failing in Finder each
      // time.
      if (error == AutomationStatus::kNotPermitted || error == AutomationStatus::kPrivilegeError)
        SetFinderPermissionStatus(error);
      Log(QStringLiteral("Lumetra: desktop icon layout unavailable: ") + QString::number(error));
      return {};
    }
    return script->ResultText();
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: desktop icon layout failed: ") + FailureMessage(e));
    return {};
  }
}

// Each icon becomes one line such as "/D/a||120,40", the form RestoreEntry reads back. The timeout
// in RunAppleScript limits each single event; the deadline limits the whole loop, which could
// otherwise add up many short waits. The deadline error may be raised inside the try block, so the
// handler must raise -1712 again, along with the two other listed numbers. Any other error skips
// just that item.
QString CaptureScript() {
  const QString timedOut = QStringLiteral(
      "if (current date) > operationDeadline then error \"Desktop icon capture timed out.\" number "
      "-1712");
  return QStringList{
      QStringLiteral("set operationDeadline to (current date) + 3"),
      QStringLiteral("set outText to \"\""),
      QStringLiteral("tell application \"Finder\""),
      QStringLiteral("    ") + timedOut,
      QStringLiteral("    set desktopItems to every item of desktop"),
      QStringLiteral("    repeat with f in desktopItems"),
      QStringLiteral("        ") + timedOut,
      QStringLiteral("        try"),
      QStringLiteral("            set p to POSIX path of (f as alias)"),
      QStringLiteral("            ") + timedOut,
      QStringLiteral("            set posList to desktop position of f"),
      QStringLiteral("            set xPos to item 1 of posList"),
      QStringLiteral("            set yPos to item 2 of posList"),
      QStringLiteral(
          "            set outText to outText & p & \"||\" & xPos & \",\" & yPos & linefeed"),
      QStringLiteral("        on error errText number errNum"),
      QStringLiteral("            if errNum is -1712 or errNum is -1743 or errNum is -10004 then "
                     "error errText number "
                     "errNum"),
      QStringLiteral("        end try"),
      QStringLiteral("    end repeat"),
      QStringLiteral("end tell"),
      timedOut,
      QStringLiteral("return outText"),
  }
      .join(QLatin1Char('\r'));
}

// The entries are written into the source as literal copy lines, and the deadline is set after
// them, so building the list does not use up its time. The script counts the icons whose position
// was set and returns the count as text. An item that can no longer be found is passed over by the
// same error handling as in the capture.
QString RestoreScript(const QString& layout) {
  QStringList entries;
  for (const QString& line : WithCrLineEnds(layout).split(QLatin1Char('\r'))) {
    const QString entry = RestoreEntry(line);
    if (!entry.isEmpty()) entries.append(entry);
  }
  if (entries.isEmpty()) return {};
  const QString timedOut = QStringLiteral(
      "if (current date) > operationDeadline then error \"Desktop icon restore timed out.\" number "
      "-1712");
  QStringList lines{QStringLiteral("set entries to {}")};
  lines += entries;
  lines += QStringList{
      QStringLiteral("set operationDeadline to (current date) + 3"),
      QStringLiteral("set restoredCount to 0"),
      QStringLiteral(" tell application \"Finder\""),
      QStringLiteral("  repeat with e in entries"),
      QStringLiteral("    ") + timedOut,
      QStringLiteral("    try"),
      QStringLiteral("      set theItem to POSIX file (item 1 of e) as alias"),
      QStringLiteral("      ") + timedOut,
      QStringLiteral("      set desktop position of theItem to {item 2 of e, item 3 of e}"),
      QStringLiteral("      set restoredCount to restoredCount + 1"),
      QStringLiteral("    on error errText number errNum"),
      QStringLiteral("      if errNum is -1712 or errNum is -1743 or errNum is -10004 then error "
                     "errText number errNum"),
      QStringLiteral("    end try"),
      QStringLiteral("  end repeat"),
      QStringLiteral("end tell"),
      timedOut,
      QStringLiteral("return restoredCount as text"),
  };
  return lines.join(QLatin1Char('\r'));
}

QString EscapeAppleScriptString(const QString& text) {
  // Backslashes first, so that the escapes added later are not doubled.
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  escaped.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  escaped.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  // The common case returns here. The codes are joined in only after the escaping above, since the
  // quotes they bring must end and reopen the literal: a path a, U+0001, b becomes a" & (character
  // id 1) & "b.
  if (std::none_of(escaped.cbegin(), escaped.cend(), NeedsCharacterId)) return escaped;
  QString joined;
  for (QChar c : escaped) {
    if (NeedsCharacterId(c))
      joined += QStringLiteral("\" & (character id %1) & \"").arg(int(c.unicode()));
    else
      joined += c;
  }
  return joined;
}

bool CaptureDesktopLayoutForCurrentResolution() {
  try {
    // The key is taken before the script runs, so the positions are filed under the arrangement
    // that held when the capture began.
    const QString key = ScriptableArrangementKey();
    if (key.isEmpty()) return false;
    const QString layout = RunAppleScript(CaptureScript());
    // An empty result must not replace a layout stored earlier for this arrangement.
    if (layout.isEmpty()) return false;
    // Loading first keeps the layouts of other arrangements, because the whole table is written
    // back.
    LoadLayouts();
    layouts->SetValue(key, layout);
    StoreLayouts();
    return true;
  } catch (const std::exception& e) {
    LogOptionalFailure(e);
    return false;
  }
}

bool RestoreDesktopLayoutForCurrentResolution() {
  try {
    const QString key = ScriptableArrangementKey();
    if (key.isEmpty()) return false;
    LoadLayouts();
    // Layouts stored under the older key are taken over on first use. That key knows only the main
    // display's mode, so it is accepted only with a single display online; with two it could not
    // tell one arrangement from another. The old entry stays in the table.
    if (!layouts->HasKey(key)) {
      const std::optional<QList<DisplayID>> online = Platform::displayServices().OnlineDisplays();
      if (!online || online->size() != 1) return false;
      const QString legacy = LegacyResolutionKey();
      if (legacy.isEmpty() || !layouts->HasKey(legacy)) return false;
      layouts->SetValue(key, layouts->Value(legacy));
      StoreLayouts();
    }
    const QVariant layout = layouts->Value(key);
    // A value of another kind is raised rather than converted; the handler below logs it and the
    // answer is false.
    if (layout.metaType() != QMetaType::fromType<QString>())
      throw TypeMismatchException(
          QStringLiteral("the layout stored for this arrangement is not text"));
    const QString script = RestoreScript(layout.toString());
    if (script.isEmpty()) return false;
    const QString result = RunAppleScript(script).trimmed();
    if (result.isEmpty()) return false;
    bool ok = false;
    const qint64 restored = result.toLongLong(&ok);
    // A script that ran but moved nothing returns "0", which counts as not restored.
    return ok && restored > 0;
  } catch (const std::exception& e) {
    LogOptionalFailure(e);
    return false;
  }
}

void LoadLayouts() {
  // A table already in memory is kept, since reading again would lose changes not yet written.
  if (layouts) return;
  layouts = StoredDictionaries::ReadOrRaise(kLayoutsKey, QStringLiteral("desktop icon layouts"));
  if (!layouts) layouts = NewDictionary();
}

void SaveLayouts() {
  // Without layouts nothing was loaded yet: writing would remove the stored
  // ones.
  if (layouts) StoredDictionaries::Write(kLayoutsKey, layouts);
}

void RequestRestoreDesktopLayout() {
  if (mShuttingDown) return;
  // Cancelled before the new key is known, so that an empty key leaves no restore armed for the
  // former arrangement.
  Scheduler::CancelCallLater(kRestoreKey);
  mRestoreExpectedKey = CurrentResolutionKey();
  if (!mRestoreExpectedKey.isEmpty())
    Scheduler::CallLater(kRestoreDelayMs, kRestoreKey, &RestoreAfterDisplayChange);
}

bool IsRestorePending() { return Scheduler::IsCallPending(kRestoreKey); }

void RestoreAfterDisplayChange() {
  // Taken and cleared before the tests, so that no early return leaves a key behind for Shutdown
  // to act on. The preference is read now rather than at the request, so switching it off during
  // the delay still counts.
  const QString expected = mRestoreExpectedKey;
  mRestoreExpectedKey.clear();
  if (mShuttingDown || expected.isEmpty() || !RememberDesktopIconPositions()) return;
  // The arrangement changed again in the meantime.
  if (!TextEquals(CurrentResolutionKey(), expected)) return;
  RestoreDesktopLayoutForCurrentResolution();
}

void Shutdown() {
  Scheduler::CancelCallLater(kRestoreKey);
  // Saved before it is cleared, and cleared so that a second call finds nothing left to restore.
  const QString expected = mRestoreExpectedKey;
  mRestoreExpectedKey.clear();
  // Set before the restore below so that its permission tests start no new background check. This
  // is also why the restore is called directly: RestoreAfterDisplayChange would return at once.
  mShuttingDown = true;
  // Only an allowed status already in the cache counts, as there is no time left to wait for a
  // check.
  if (!expected.isEmpty() && mFinderPermission == AutomationStatus::kAllowed) {
    try {
      if (RememberDesktopIconPositions() && TextEquals(CurrentResolutionKey(), expected))
        RestoreDesktopLayoutForCurrentResolution();
    } catch (const std::exception& e) {
      Log(QStringLiteral("Lumetra: pending desktop icon restore skipped during shutdown: ") +
          FailureMessage(e));
    }
  }
  mPermissionRequest.reset();
}

void PreferencesReloaded() {
  Scheduler::CancelCallLater(kRestoreKey);
  mRestoreExpectedKey.clear();
  // Without this LoadLayouts would keep the old table and never look at the reloaded preferences.
  layouts.reset();
  try {
    LoadLayouts();
  } catch (const std::exception& e) {
    // An empty table keeps layouts non-null, so later users can rely on it and LoadLayouts does
    // not read again.
    layouts = NewDictionary();
    Log(QStringLiteral("Lumetra: desktop icon layouts could not be reloaded: ") +
        FailureMessage(e));
  }
}

// ---- Permission cache

void RequestFinderPermissionCheck(bool force) {
  if (mShuttingDown || mPermissionRequest) return;
  // The test for an unknown status is needed because the time starts at 0: a clock still below 180
  // seconds would make that look fresh, and the first check would not start.
  if (!force && mFinderPermission != kUnknownStatus &&
      NowMicroseconds() - mPermissionCheckedAt < kPermissionFreshMicroseconds)
    return;
  try {
    mPermissionRequest = FinderAutomationPermissionThread::Request(nullptr, false);
  } catch (const std::exception& e) {
    // Stored like any other status, so a check that cannot start is not tried again at every call
    // but only once the freshness time is over.
    SetFinderPermissionStatus(-1);
    Log(QStringLiteral("Lumetra: Finder permission check unavailable: ") + FailureMessage(e));
  }
}

void SetFinderPermissionStatus(qint64 status) {
  mFinderPermission = status;
  mPermissionCheckedAt = NowMicroseconds();
  // Letting go of the request is what allows the next check to start.
  mPermissionRequest.reset();
  if (status == mLastPermissionLogged) return;
  mLastPermissionLogged = status;
  if (status == AutomationStatus::kAllowed)
    Log(QStringLiteral("Lumetra: Finder automation is available for desktop icon layouts."));
  else
    Log(QStringLiteral("Lumetra: desktop icon layouts skipped; Finder automation status ") +
        QString::number(status));
}

bool FinderAutomationAvailable() {
  RequestFinderPermissionCheck();
  // Every other status, the unknown one included, counts as no, so calls made before the first
  // answer do nothing.
  return mFinderPermission == AutomationStatus::kAllowed;
}

qint64 FinderPermissionStatus() { return mFinderPermission; }

void ResetState() {
  // Cancelled first, so that no call armed by one test fires in the next. Clearing mShuttingDown
  // below makes requests work again after a test ran Shutdown.
  Scheduler::CancelCallLater(kRestoreKey);
  FinderAutomationPermissionThread::ResetState();
  layouts.reset();
  mRestoreExpectedKey.clear();
  mShuttingDown = false;
  mFinderPermission = kUnknownStatus;
  mPermissionCheckedAt = 0;
  mPermissionRequest.reset();
  mLastPermissionLogged = kUnknownStatus;
}

namespace {
// Initialized when the program loads, which enters ResetState in the registry without a call from
// elsewhere.
const bool kResetRegistered = ResetRegistry::Register("DesktopLayoutManager", &ResetState);
}  // namespace

}  // namespace DesktopLayoutManager
