/*
 * These helpers hold no state of their own: a control passes in its text and settings and keeps
 * the results. Number input is handled twice, by a filter that refuses keys during typing and by a
 * clean-up on focus loss that also brings pasted text into form. The replacing routines reach the
 * text through two callbacks, one that reads it and one that changes it. Menu commands are first
 * turned from names into actions; the speech ones are carried out here and the others are left to
 * the control.
 */
#include "ui/controls/UndoableText.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QUrl>

#include "app/MenuItemAccessors.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "platform/speech/SpeechService.h"

namespace UndoableText {

namespace {
bool ReadsAsNumber(const QString& key) {
  // A single character must be 0 to 9. A longer key, such as several characters delivered
  // together, passes if the whole reads as a number; an empty one does not.
  if (key.size() == 1) return key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9');
  bool ok = false;
  key.toDouble(&ok);
  return ok;
}

// Adds one to a run of decimal digits ("199" gives "200", "99" "100").
QString Increment(QString digits) {
  // From the right, each 9 becomes 0 and passes the carry on; the first other digit absorbs it.
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    if (digits[i] != QLatin1Char('9')) {
      digits[i] = QChar(digits[i].unicode() + 1);
      return digits;
    }
    digits[i] = QLatin1Char('0');
  }
  // The carry ran past the first digit, so the number grows by one place.
  return QLatin1Char('1') + digits;
}

// A null item is skipped, so callers need not check first.
void EnableIfPresent(DesktopMenuItemTQR* item) {
  if (item) item->Enable();
}
}  // namespace

bool KeyRefused(const NumberMode& mode, const QString& key, const QString& text,
                int selectionStart) {
  if (!mode.currency && !mode.number) return false;
  if (ReadsAsNumber(key)) return false;
  // One point per text: after "1.5" a second is refused.
  const bool point = key == QLatin1String(".") && !text.contains(QLatin1Char('.'));
  // Currency is tested first, so with both modes on its rules decide, and a point needs no
  // allowDecimal.
  if (mode.currency) {
    if (point || key.isEmpty() || key.at(0).unicode() < 32) return false;
    return true;
  }
  if (point && mode.allowDecimal) return false;
  if (key == QLatin1String("-") && mode.allowNegative && selectionStart == 0) return false;
  // Keys without text, such as the arrows, and control codes such as Backspace must pass, or the
  // text could not be edited.
  if (key.isEmpty() || key.at(0).unicode() < 32) return false;
  if (key == QLatin1String("+") && mode.allowFirstPlus && selectionStart == 0) return false;
  return true;
}

QString CleanNumber(const NumberMode& mode, const QString& text) {
  if (!mode.number && !mode.currency) return text;
  QString s = text.trimmed();
  if (mode.allowEmpty) {
    // A blank or a lone minus comes back as it was, untrimmed, so the caller sees no change.
    if (s.isEmpty() || s == QLatin1String("-")) return text;
  } else if (s.isEmpty()) {
    return QStringLiteral("0");
  }
  // Commas count as thousands marks: "1,234" reads as "1234".
  s.remove(QLatin1Char(','));

  bool negative = false, digits = false, point = false;
  QString whole, fraction;
  // Characters that fit no branch are dropped, so "$12" reads as 12. A minus counts just at the
  // start of the trimmed text.
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      (point ? fraction : whole) += c;
      digits = true;
    } else if (c == QLatin1Char('.') && (mode.currency || mode.allowDecimal) && !point) {
      point = true;
    } else if (c == QLatin1Char('-') && i == 0 && mode.allowNegative) {
      negative = true;
    }
  }
  if (!digits) return mode.allowEmpty ? QString() : QStringLiteral("0");

  if (mode.currency) {
    // Padding to three places gives two decimals and the digit that decides the rounding. "9.999"
    // gives cents "999" and a third digit 9, so Increment makes "1000", which splits into "10" and
    // "00".
    fraction = (fraction + QStringLiteral("000")).left(3);
    QString cents = whole + fraction.left(2);
    if (fraction[2] >= QLatin1Char('5')) cents = Increment(cents);
    while (cents.size() < 3) cents.prepend(QLatin1Char('0'));
    // At least three digits are needed for this split: ".5" gives "50", padded to "050", and ends
    // as "0.50".
    whole = cents.left(cents.size() - 2);
    fraction = cents.right(2);
  } else if (!mode.allowDecimal) {
    fraction.clear();
  }
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  // A text such as ".5" has no whole part and becomes "0.5"; "5." has no fraction and loses its
  // point.
  if (whole.isEmpty()) whole = QStringLiteral("0");
  QString result = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
  // A minus sign only before a value that is not zero.
  const bool zero = !result.contains(QRegularExpression(QStringLiteral("[1-9]")));
  // The sign is held apart until after rounding, so halves move away from zero and a currency text
  // of "-0.004" ends as "0.00".
  if (negative && !zero) result.prepend(QLatin1Char('-'));
  return result;
}

QString KeyText(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Return) return QStringLiteral("\r");
  // KeyDown tests for these two codes, so they are fixed here instead of taken from the event's
  // text.
  if (event->key() == Qt::Key_Enter) return QString(QChar(3));
  return event->text();
}

void ReplaceFirst(const QString& find, const QString& replacement,
                  const std::function<QString()>& text,
                  const std::function<void(qsizetype, qsizetype, const QString&)>& replaceAt) {
  if (find.isEmpty()) return;
  const qsizetype found = text().indexOf(find, 0, Qt::CaseInsensitive);
  if (found >= 0) replaceAt(found, find.size(), replacement);
}

void ReplaceAll(const QString& find, const QString& replacement,
                const std::function<QString()>& text,
                const std::function<void(qsizetype, qsizetype, const QString&)>& replaceAt) {
  // An empty search text matches everywhere and would never end.
  if (find.isEmpty()) return;
  qsizetype from = 0;
  for (;;) {
    // The text is read again each time, because the replacement before has changed it.
    const qsizetype found = text().indexOf(find, from, Qt::CaseInsensitive);
    if (found < 0) return;
    replaceAt(found, find.size(), replacement);
    // Going on behind the replacement keeps an inserted match from being found again: "a" to "aa"
    // in "aba" gives "aabaa" and stops.
    from = found + replacement.size();
  }
}

void Replace(bool all, const QString& find, const QString& replacement,
             const std::function<QString()>& text,
             const std::function<void(qsizetype, qsizetype, const QString&)>& replaceAt) {
  if (all)
    ReplaceAll(find, replacement, text, replaceAt);
  else
    ReplaceFirst(find, replacement, text, replaceAt);
}

QString LinkAddress(const QString& text) {
  QString address;
  // The "@" is looked for first, so it decides even when the text also holds "://". Encoding keeps
  // a "?" in the text from starting mail header fields.
  if (text.contains(QLatin1Char('@')))
    address = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(text));
  else if (!text.contains(QStringLiteral("://")))
    address = QStringLiteral("http://") + text;
  else
    address = text;
  // The finished address is tested, so one check covers all three branches, including a scheme
  // typed by the user.
  const QString scheme = QUrl(address).scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
      scheme != QLatin1String("mailto"))
    return QString();
  return address;
}

// Half a second is 30 ticks; fractions are kept.
double Ticks() { return double(Scheduler::CurrentClock().NowMs()) * 60.0 / 1000.0; }

double StampMouseDown(double& lastTicks) {
  const double previous = lastTicks;
  lastTicks = Ticks();
  return previous;
}

bool IsDoublePress(double& lastTicks, double previous) {
  if (lastTicks - previous > 60) return false;
  // The next press then compares with -1: at tick 5000 the gap is 5001, well over 60, so a third
  // quick press starts a new pair.
  lastTicks = -1;
  return true;
}

Action ActionNamed(const QString& name) {
  static const struct {
    const char* name;
    Action action;
  } kActions[] = {
      {"Undo", Action::Undo},
      {"Cut", Action::Cut},
      {"Copy", Action::Copy},
      {"Paste", Action::Paste},
      {"Delete", Action::Delete},
      {"Select All", Action::SelectAll},
      {"Start Speaking", Action::StartSpeaking},
      {"Stop Speaking", Action::StopSpeaking},
  };
  for (const auto& entry : kActions)
    if (TextEquals(name, QLatin1String(entry.name))) return entry.action;
  // An unknown name is no error; the control's switch does nothing for it.
  return Action::None;
}

void Speak(const QString& text) { Platform::speech().SpeakInterrupting(text); }

bool SpeechAction(Action action, const QString& selection, const QString& whole, bool allowed) {
  if (action == Action::StartSpeaking) {
    if (allowed) Speak(selection.isEmpty() ? whole : selection);
    // True even when speaking is not allowed, since the caller has nothing more to do for this
    // action.
    return true;
  }
  if (action == Action::StopSpeaking) {
    // A blank, spoken in place of what is being spoken, stops it.
    Speak(QStringLiteral(" "));
    return true;
  }
  return false;
}

bool SpeechAvailable() { return Platform::speech().IsAvailable(); }

void EnableEditItems(bool canUndo, const QString& text, qsizetype selectionLength,
                     bool mayBeSpoken) {
  if (canUndo) EnableIfPresent(EditUndo());
  // An empty text has nothing to select, and a selection as long as the text already covers it.
  if (EditSelectAll() && selectionLength != text.size() && !text.isEmpty())
    EnableIfPresent(EditSelectAll());
  // Without a speech engine there is nothing to start or stop.
  if (!SpeechAvailable()) return;
  // Starting needs some text that may be spoken, which a password may not; stopping needs neither.
  const bool start = SpeechStartSpeaking() && !text.isEmpty() && mayBeSpoken;
  if (start) EnableIfPresent(SpeechStartSpeaking());
  if (SpeechStopSpeaking()) EnableIfPresent(SpeechStopSpeaking());
  // The parent item is switched on when at least one of its two commands can be used.
  if (SpeechStopSpeaking() || start) EnableIfPresent(EditSpeech());
}

}  // namespace UndoableText
