/*
 * Shows a four-page form that collects a problem report, posts it to the support service, and can
 * also save it as a text file. Controls are created once by _CreateControls0 and found again by
 * object name, and ConfigureControls then fits texts and buttons to ReporterStyle. Sending runs in
 * stages: a press starts a background thread, a timer polls it, and when it has ended the form is
 * posted and the socket's two events decide between the thank-you page and a return to the form.
 * mThread is kept after sending so that a saved report can reuse its system profile, and mSaved
 * records whether the typed text is already in a file. Event_Closing takes the timer, thread,
 * socket and contact picker down and is also run by the destructor.
 */
#include "services/bugreport/ccBugReporter.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <cstdlib>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "app/SystemFonts.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "foundation/GlobalLocalization.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ServiceUrl.h"
#include "io/FolderItemExtension.h"
#include "io/HTTPSocketTQR.h"
#include "io/NetworkFailureText.h"
#include "io/ServerReplyText.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/network/NetworkStatus.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/preferences/PlistXml.h"
#include "services/BugReporter.h"
#include "services/crash/ThreadSystemReport.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/ImageResources.h"
#include "ui/windows/MsgBoxTQR.h"

// The form's pictures live in a resource file of the static library.
static void RegisterBugReportResources() { Q_INIT_RESOURCE(bugreport); }

namespace {

// Plain ints, because the flags are combined and passed on as an int: L | R is 1 | 4 = 5, which
// EdgeLocks reads as stretching with the width.
constexpr int L = EdgeLocks::L, T = EdgeLocks::T, R = EdgeLocks::R, B = EdgeLocks::B;

// Belongs to the display only: PreviewText adds it, while ReportFields sends TheCrashLog itself.
const QString kPreviewNote =
    QStringLiteral("Preview truncated; the complete report will be submitted.");
const QString kFailedHeader = QStringLiteral("Report failed to be submitted!");
// Used twice: as the form's help line when there is no service, and in the message shown if a send
// is attempted anyway.
const QString kNoServiceHelp = QStringLiteral(
    "This build of Lumetra has no support service, so it cannot send reports. Save the report "
    "with Save Report… and pass the file on yourself.");

// Keys of the attached preferences that stay private.
const QStringList kPrivatePreferenceKeys = {
    QStringLiteral("GlobalHomeBookmark"), QStringLiteral("ProxyEnabled"),
    QStringLiteral("ProxyAddress"), QStringLiteral("ProxyPort")};

void ShowMessage(const QString& text) { CoreBasicUI::MsgBoxTQR(text, false, true, false, nullptr); }

PictureTQRRef Picture(const QString& name) {
  // The static's initialiser runs once, so the resource file is registered before the first
  // picture is looked up and not again for later ones.
  static const bool registered = (RegisterBugReportResources(), true);
  Q_UNUSED(registered);
  // Each picture needs a second image under the same name with 2x appended, for example
  // picReportABug and picReportABug2x.
  return std::make_shared<PictureTQR>(ImageResources::Image(name),
                                      ImageResources::Image(name + QStringLiteral("2x")));
}

// The application's preferences file without its private keys, as the
// bytes of a property-list file; false when there is none to attach.
bool PreferencesAttachment(QByteArray* bytes, QString* name) {
  // Only preferences kept in files can be attached; with another kind of store the cast gives null
  // and the report goes out without them.
  auto* files = dynamic_cast<FilePreferences*>(&Platform::preferences());
  if (!files) return false;
  const QString domain = QString::fromUtf8(BuildInfo::kBundleIdentifier);
  QFile file(files->FilePath(domain));
  // The size is checked before reading, so a file over the limit is never loaded into memory.
  if (!file.exists() || file.size() > FilePreferences::kLargestFile ||
      !file.open(QIODevice::ReadOnly))
    return false;
  QString error;
  // The file is parsed rather than attached as raw bytes, since the private keys can only be taken
  // out of a parsed dictionary. A file that cannot be parsed is therefore left out completely,
  // with a log line giving the reason.
  PlistRef root = PlistXml::Read(file.readAll(), &error);
  if (!root || !root->Is(PlistValue::Kind::Dictionary)) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Bug report: the preferences file is left out: ") +
                             (error.isEmpty() ? QStringLiteral("not a dictionary") : error));
    return false;
  }
  // Must come before the write below, or the private values would leave with the report. New
  // preferences that should stay private have to be added to kPrivatePreferenceKeys.
  for (const QString& key : kPrivatePreferenceKeys) root->Remove(key);
  try {
    *bytes = PlistXml::Write(*root);
  } catch (const std::exception&) {
    // A failed write costs the report its attachment but does not stop the sending.
    return false;
  }
  *name = domain + QStringLiteral(".plist");
  return true;
}

// Base64 with a line break after every 76 characters.
QString Base64Lines(const QByteArray& bytes) {
  const QByteArray encoded = bytes.toBase64();
  QString out;
  // Room for the text plus its line breaks: 100 encoded characters need one break, and 100 + 1 + 1
  // = 102 is reserved for the 101 used.
  out.reserve(encoded.size() + encoded.size() / 76 + 1);
  for (qsizetype at = 0; at < encoded.size(); at += 76) {
    // The break goes in front of every piece but the first, so the text never ends in one. 57
    // bytes encode to 76 characters and stay on one line; 60 bytes encode to 80 and give lines of
    // 76 and 4.
    if (at) out += u'\n';
    out += QString::fromLatin1(encoded.mid(at, 76));
  }
  return out;
}

}  // namespace

// Returns a reference to the stored function, so a caller can put another address source in its
// place. The function is called anew for each post, so a replacement takes effect with the next
// report.
std::function<QString()>& ccBugReporter::ReportEndpoint() {
  static std::function<QString()> endpoint = [] {
    return ServiceUrl::MakerServiceURL(QStringLiteral("/postback/bugreporter.php")).toString();
  };
  return endpoint;
}

// Replaceable in the same way as ReportEndpoint; btnSubmitReport_Pressed asks it before each
// attempt.
std::function<bool()>& ccBugReporter::NetworkConnected() {
  static std::function<bool()> connected = [] {
    return Platform::networkStatus().HasNetworkConnection();
  };
  return connected;
}

// The controls have to exist before the connections are made, because the accessors used here
// search for them by name. Text filled in by the contact picker also clears mSaved, as it changes
// the same fields.
ccBugReporter::ccBugReporter(QWidget* parent) : ContainerTQR(parent) {
  setObjectName(QStringLiteral("ccBugReporter"));
  resize(600, 550);
  setFocusPolicy(Qt::NoFocus);
  _CreateControls0();
  // A change after Save Report is not saved yet.
  for (TextFieldUndo* field : {txtName(), txtEMail(), txtNameOfFeature()})
    connect(field, &QLineEdit::textChanged, this, [this] { mSaved = false; });
  connect(txtReproducing(), &QTextEdit::textChanged, this, [this] { mSaved = false; });
}

// Runs while the child controls and the members still exist, so nothing started by the form can
// call back into a half-destroyed object.
ccBugReporter::~ccBugReporter() { Event_Closing(); }

// Names the control, puts it on a page and hands its design rectangle to mLocks. The name is what
// the accessors search for, so it must match theirs exactly. The parent must be set before
// mLocks.Add, which creates a label's box under that same parent.
QWidget* ccBugReporter::Place(QWidget* control, const char* name, int page, QRect design,
                              int locks) {
  control->setObjectName(QString::fromLatin1(name));
  control->setParent(mPages[page]);
  mLocks.Add(control, design, locks);
  return control;
}

// Builds pages 0 to 3: the form, the upload in progress, the receipt and the crash log. These
// numbers are used directly by setCurrentIndex elsewhere, so the order of creation matters. The
// rectangles assume a form of 600 by 550: Send Report starts at 466 and is 114 wide, so it ends at
// 580, 20 from the right edge.
void ccBugReporter::_CreateControls0() {
  auto* pages = new QStackedWidget(this);
  pages->setObjectName(QStringLiteral("panMain"));
  pages->setGeometry(0, 0, 600, 550);
  for (int i = 0; i < 4; ++i) {
    auto* page = new QWidget;
    // The stack takes ownership of the page; mPages only keeps the pointers so that Place can
    // address pages by number.
    pages->addWidget(page);
    mPages << page;
  }
  pages->setCurrentIndex(0);

  auto label = [](const QString& text, bool bold, bool wrap) {
    auto* l = new QLabel(text);
    // Plain text keeps Qt from reading anything in a caption as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    if (bold) {
      QFont f = l->font();
      f.setBold(true);
      // Setting a font also marks the label as having its own, which makes EdgeLocks wrap it in a
      // box of the design size. The accessors still find it there, since their search goes through
      // nested children.
      l->setFont(f);
    }
    return l;
  };
  auto button = [](const QString& text) {
    auto* b = new QPushButton(text);
    // An automatic default button in a dialog would react to Enter pressed in a text field, which
    // could send or close the report by accident.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };
  auto field = [](const QString& hint) {
    auto* f = new TextFieldUndo;
    f->setPlaceholderText(hint);
    return f;
  };
  auto area = [](bool styled) {
    auto* a = new TextAreaUndo;
    a->setAcceptRichText(styled);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard order
    // set below also works from inside a text area.
    a->setTabChangesFocus(true);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return a;
  };

  Place(label(QStringLiteral("Create a technical support ticket."), true, true), "lblBigBoldInfo",
        0, {96, 14, 484, 17}, L | T | R);
  QLabel* help = label(QStringLiteral("Providing as much information as possible can help "
                                      "dramatically reduce the time required to isolate and fix "
                                      "bugs."),
                       false, true);
  // Set before Place for the same reason as the bold font: mLocks.Add decides at that moment
  // whether the label needs a box.
  help->setFont(SystemFonts::Small());
  Place(help, "lblShortHelp", 0, {96, 39, 484, 28}, L | T | R);
  auto* icon = new CanvasTQR;
  icon->onOpening = [this] { cvsAppIcon_Opening(); };
  Place(icon, "cvsAppIcon", 0, {20, 14, 64, 64}, L | T);
  QPushButton* send = button(QStringLiteral("Send Report"));
  Place(send, "btnSubmitReport", 0, {466, 505, 114, 20}, R | B);
  auto* busy = new QProgressBar;
  // An empty range makes the bar show endless activity, as the progress of the upload is not
  // known.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  Place(busy, "arwBusy", 1, {284, 210, 32, 32}, 0);
  QLabel* uploading = label(QStringLiteral("Uploading report..."), true, false);
  uploading->setAlignment(Qt::AlignCenter);
  Place(uploading, "lblUploadingReport", 1, {20, 254, 560, 34}, L | T | R);
  QLabel* received = label(QStringLiteral("Report received. Thank you!"), true, false);
  received->setAlignment(Qt::AlignCenter);
  Place(received, "lblReportReceived", 2, {20, 254, 560, 34}, 0);
  auto* smile = new CanvasTQR;
  smile->onOpening = [this] { cvsSmile_Opening(); };
  Place(smile, "cvsSmile", 2, {236, 114, 128, 128}, 0);
  QPushButton* close = button(QStringLiteral("Close"));
  Place(close, "btnCloseQuitFirstPage", 0, {96, 505, 80, 20}, L | B);
  QPushButton* done = button(QStringLiteral("Done"));
  Place(done, "btnCloseQuitLastPage", 2, {260, 332, 80, 20}, 0);
  QPushButton* save = button(QStringLiteral("Save Report..."));
  // Hidden until ConfigureControls shows it for the crash styles, or for any style when there is
  // no service to send to.
  save->setVisible(false);
  Place(save, "btnSaveReport", 0, {336, 505, 118, 20}, R | B);
  QPushButton* view = button(QStringLiteral("View Report Online"));
  Place(view, "btnViewReport", 2, {228, 300, 144, 20}, 0);
  for (int i = 0; i < 2; ++i) {
    QLabel* caption =
        label(i == 0 ? QStringLiteral("Name:") : QStringLiteral("E-Mail:"), false, false);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both captions share one object name, so this number is what lblBigInfo uses to tell Name (0)
    // from E-Mail (1).
    caption->setProperty("index", i);
    Place(caption, "lblBigInfo", 0, {96, i == 0 ? 99 : 133, 53, 17}, L | T);
  }
  Place(field(QStringLiteral("name@example.com")), "txtEMail", 0, {161, 130, 381, 22}, L | T | R);
  Place(field(QStringLiteral("your full name")), "txtName", 0, {161, 96, 381, 22}, L | T | R);
  Place(label(QStringLiteral("Subject:"), false, false), "lblSubjectTitle", 0, {96, 178, 484, 17},
        L | T | R);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  Place(line, "Separator1", 0, {96, 164, 484, 2}, L | T | R);
  Place(field(QStringLiteral("a brief description of the problem")), "txtNameOfFeature", 0,
        {96, 203, 484, 22}, L | T | R);
  Place(label(QStringLiteral("Message:"), false, false), "lblStepsTitle", 0, {96, 237, 484, 17},
        L | T | R);
  Place(area(false), "txtReproducing", 0, {96, 262, 484, 193}, L | T | R | B);
  auto* profile = new CheckboxTQR;
  profile->setText(QStringLiteral("Attach anonymous system information"));
  Place(profile, "chkIncludeProfile", 0, {96, 467, 484, 18}, L | R | B);
  auto* fill = new QToolButton;
  fill->setText(QString(QChar(0x270E)));
  fill->setFocusPolicy(Qt::NoFocus);
  Place(fill, "btnAutoFill", 0, {554, 109, 26, 22}, T | R);
  QPushButton* viewLog = button(QStringLiteral("View Crash Log"));
  viewLog->setVisible(false);
  Place(viewLog, "btnViewCrashLog", 0, {201, 505, 123, 20}, R | B);
  Place(area(true), "txtCrashLog", 3, {20, 20, 560, 478}, L | T | R | B);
  QPushButton* back = button(QStringLiteral("Go Back"));
  Place(back, "btnGoBack", 3, {500, 510, 80, 20}, R | B);
  QPushButton* copy = button(QStringLiteral("Copy to Clipboard"));
  Place(copy, "btnCopyToClip", 3, {20, 510, 137, 20}, L | B);

  // The form page's keyboard order; the pencil and the picture take no focus.
  const QList<QWidget*> order = {
      txtName(), txtEMail(), txtNameOfFeature(), txtReproducing(), profile, close, save,
      send,      viewLog};
  // Links each control to the one before it. The e-mail field is created before the name field, so
  // without this chain Tab would reach them in the wrong order.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  mSocket = std::make_unique<HTTPSocketTQR>();
  // A redirect is not followed, so the report is not carried on to another address. RefusalText
  // has its own wording for statuses below 400.
  mSocket->SetFollowRedirects(false);
  mSocket->Events.ContentReceived = [this](const QString& url, int status, const QString& body) {
    sktReport_ContentReceived(url, status, body);
  };
  // The socket reports either an answer or an error, and both handlers must lead away from the
  // upload page, which has no button of its own.
  mSocket->Events.Error = [this](const RuntimeException& error) { sktReport_Error(error); };
  mTimer = std::make_unique<Scheduler::Timer>();
  mTimer->SetPeriod(kPollMs);
  // Only prepared here: the timer starts running when btnSubmitReport_Pressed sets its mode to
  // Multiple.
  mTimer->SetAction([this] { tmrThreadCheckFinished_Action(); });

  connect(send, &QPushButton::clicked, this, [this] { btnSubmitReport_Pressed(); });
  connect(close, &QPushButton::clicked, this, [this] { btnCloseQuitFirstPage_Pressed(); });
  connect(done, &QPushButton::clicked, this, [this] { btnCloseQuitLastPage_Pressed(); });
  connect(save, &QPushButton::clicked, this, [this] { btnSaveReport_Pressed(); });
  connect(view, &QPushButton::clicked, this, [this] { btnViewReport_Pressed(); });
  connect(fill, &QToolButton::clicked, this, [this] { btnAutoFill_Pressed(); });
  btnAutoFill_Opening();
  connect(viewLog, &QPushButton::clicked, this, [this] { btnViewCrashLog_Pressed(); });
  connect(back, &QPushButton::clicked, this, [this] { btnGoBack_Pressed(); });
  connect(copy, &QPushButton::clicked, this, [this] { btnCopyToClip_Pressed(); });
}

// ---- Accessors

namespace {
// Searches all nested children by name and type at each call. A name that differs from the one
// given to Place, or a wrong type, gives null, and most callers use the result without checking
// it.
template <typename T>
T* Named(const QWidget* pane, const char* name) {
  return pane->findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

QStackedWidget* ccBugReporter::panMain() const { return Named<QStackedWidget>(this, "panMain"); }
QLabel* ccBugReporter::lblBigBoldInfo() const { return Named<QLabel>(this, "lblBigBoldInfo"); }
QLabel* ccBugReporter::lblShortHelp() const { return Named<QLabel>(this, "lblShortHelp"); }
CanvasTQR* ccBugReporter::cvsAppIcon() const { return Named<CanvasTQR>(this, "cvsAppIcon"); }
QPushButton* ccBugReporter::btnSubmitReport() const {
  return Named<QPushButton>(this, "btnSubmitReport");
}
QProgressBar* ccBugReporter::arwBusy() const { return Named<QProgressBar>(this, "arwBusy"); }
QLabel* ccBugReporter::lblUploadingReport() const {
  return Named<QLabel>(this, "lblUploadingReport");
}
QLabel* ccBugReporter::lblReportReceived() const {
  return Named<QLabel>(this, "lblReportReceived");
}
CanvasTQR* ccBugReporter::cvsSmile() const { return Named<CanvasTQR>(this, "cvsSmile"); }
QPushButton* ccBugReporter::btnCloseQuitFirstPage() const {
  return Named<QPushButton>(this, "btnCloseQuitFirstPage");
}
QPushButton* ccBugReporter::btnCloseQuitLastPage() const {
  return Named<QPushButton>(this, "btnCloseQuitLastPage");
}
QPushButton* ccBugReporter::btnSaveReport() const {
  return Named<QPushButton>(this, "btnSaveReport");
}
QPushButton* ccBugReporter::btnViewReport() const {
  return Named<QPushButton>(this, "btnViewReport");
}
// Gives null for an index other than 0 and 1.
QLabel* ccBugReporter::lblBigInfo(int index) const {
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("lblBigInfo")))
    if (label->property("index").toInt() == index) return label;
  return nullptr;
}
TextFieldUndo* ccBugReporter::txtEMail() const { return Named<TextFieldUndo>(this, "txtEMail"); }
TextFieldUndo* ccBugReporter::txtName() const { return Named<TextFieldUndo>(this, "txtName"); }
QLabel* ccBugReporter::lblSubjectTitle() const { return Named<QLabel>(this, "lblSubjectTitle"); }
QFrame* ccBugReporter::Separator1() const { return Named<QFrame>(this, "Separator1"); }
TextFieldUndo* ccBugReporter::txtNameOfFeature() const {
  return Named<TextFieldUndo>(this, "txtNameOfFeature");
}
QLabel* ccBugReporter::lblStepsTitle() const { return Named<QLabel>(this, "lblStepsTitle"); }
TextAreaUndo* ccBugReporter::txtReproducing() const {
  return Named<TextAreaUndo>(this, "txtReproducing");
}
CheckboxTQR* ccBugReporter::chkIncludeProfile() const {
  return Named<CheckboxTQR>(this, "chkIncludeProfile");
}
QToolButton* ccBugReporter::btnAutoFill() const { return Named<QToolButton>(this, "btnAutoFill"); }
QPushButton* ccBugReporter::btnViewCrashLog() const {
  return Named<QPushButton>(this, "btnViewCrashLog");
}
TextAreaUndo* ccBugReporter::txtCrashLog() const {
  return Named<TextAreaUndo>(this, "txtCrashLog");
}
QPushButton* ccBugReporter::btnGoBack() const { return Named<QPushButton>(this, "btnGoBack"); }
QPushButton* ccBugReporter::btnCopyToClip() const {
  return Named<QPushButton>(this, "btnCopyToClip");
}

// ---- Styles and layout

QString ccBugReporter::PreviewText(const QString& crashLog) {
  // A log of exactly kPreviewLimit characters is shown whole; one character more and it is cut to
  // the limit, with the note on a line of its own.
  if (crashLog.size() <= kPreviewLimit) return crashLog;
  return crashLog.left(kPreviewLimit) + u'\n' + kPreviewNote;
}

void ccBugReporter::SetPicture(const QString& name) { cvsAppIcon()->SetBackdropTQR(Picture(name)); }

// ReporterStyle and TheCrashLog must be set before this is called, and the form must already sit
// in its window, because the title goes to window(). Style 0 is a support request, 1 offers logs
// after an earlier crash and -1 reports a crash of the running program. Any other value keeps the
// texts from _CreateControls0.
void ccBugReporter::ConfigureControls() {
  QWidget* host = window();
  const QString product = QString::fromUtf8(BuildInfo::kProductLabel);
  switch (ReporterStyle) {
    case 0:
      host->setWindowTitle(QStringLiteral("Contact Support"));
      SetPicture(QStringLiteral("picBugReporterContactUs64px"));
      btnSaveReport()->setVisible(false);
      btnCloseQuitFirstPage()->setVisible(false);
      btnCloseQuitLastPage()->setVisible(false);
      break;
    case 1:
      btnViewCrashLog()->setVisible(true);
      txtCrashLog()->SetLogText(PreviewText(TheCrashLog));
      host->setWindowTitle(QStringLiteral("Submit Crash Logs"));
      SetPicture(QStringLiteral("picBugReporterSendLogs64px"));
      lblBigBoldInfo()->setText(product + QStringLiteral(" crashed last time it was used."));
      lblSubjectTitle()->setText(QStringLiteral("Summary of issue:"));
      lblStepsTitle()->setText(QStringLiteral("Steps to reproduce:"));
      btnCloseQuitFirstPage()->setVisible(false);
      btnCloseQuitLastPage()->setVisible(false);
      btnSaveReport()->setVisible(true);
      break;
    case -1:
      host->setWindowTitle(
          GlobalLocalization::LocalizeTQR(QStringLiteral("^0 has crashed!"), {product}));
      SetPicture(QStringLiteral("picBugReporterCrashed64px"));
      lblBigBoldInfo()->setText(
          QStringLiteral("This program has become unstable and must be closed."));
      lblSubjectTitle()->setText(QStringLiteral("Summary of issue:"));
      lblStepsTitle()->setText(QStringLiteral("Steps to reproduce:"));
      // The caption set here is more than a label: CloseWindowOrQuit compares it to decide whether
      // to end the process.
      for (QPushButton* quit : {btnCloseQuitFirstPage(), btnCloseQuitLastPage()}) {
        quit->setText(QStringLiteral("Quit Now"));
        quit->resize(95, quit->height());
      }
      // The resize above lasts only until the next layout, which starts from the design
      // rectangles. Without the new width there, the buttons would shrink from 95 back to 80 when
      // the window is resized.
      mLocks.SetDesignWidth(btnCloseQuitFirstPage(), 95);
      mLocks.SetDesignWidth(btnCloseQuitLastPage(), 95);
      btnViewCrashLog()->setVisible(true);
      txtCrashLog()->SetLogText(TheCrashLog);
      // The last page's button has just grown, so it is centred again: at a width of 600 its left
      // edge moves from (600 - 80) / 2 = 260 to (600 - 95) / 2 = 252.
      RepositionControls();
      btnSaveReport()->setVisible(true);
      break;
    default:
      break;
  }
  // Comes after the switch because it overrides the styles: style 0 has just hidden Save Report,
  // which is now the only way to get the report out.
  if (!CanSend()) {
    // Nowhere to send to: say so, and offer the way out.
    btnSubmitReport()->setEnabled(false);
    btnSaveReport()->setVisible(true);
    lblShortHelp()->setText(kNoServiceHelp);
  }
}

// The order matters: Apply puts controls without locks back at their design positions, and
// RepositionControls then centres them for the new width.
void ccBugReporter::Resized() {
  panMain()->setGeometry(0, 0, width(), height());
  mLocks.Apply(size());
  RepositionControls();
}

void ccBugReporter::HoldControlsApart() { mLocks.HoldApart(this); }

// Changes only the horizontal position and keeps y. At a width of 800 the 32 wide progress bar
// lands at (800 - 32) / 2 = 384.
void ccBugReporter::RepositionControls() {
  const QList<QWidget*> centred = {arwBusy(), lblReportReceived(), cvsSmile(), btnViewReport(),
                                   btnCloseQuitLastPage()};
  for (QWidget* control : centred) control->move((width() - control->width()) / 2, control->y());
}

// ---- Closing

void ccBugReporter::Event_Closing() {
  // The timer goes first, so that no poll looks at the thread while it is being stopped. A second
  // call does no harm: the thread and picker pointers are empty by then, and the destructor relies
  // on this when the window has already run the method.
  if (mTimer) mTimer->SetRunMode(Scheduler::Timer::Mode::Off);
  if (mThread) {
    mThread->Stop();
    mThread.reset();
  }
  if (mSocket) mSocket->CloseTQR();
  if (mPicker) {
    // Detaching first means that the picker does not call ContactPickerClosed while it is being
    // closed. The local pointer keeps it alive until Close has returned, although mPicker is
    // already empty.
    mPicker->xInterface = nullptr;
    std::shared_ptr<CNContactPickerTQR> picker = std::exchange(mPicker, nullptr);
    picker->Close();
  }
}

// ---- Pictures

void ccBugReporter::cvsAppIcon_Opening() {
  // The style's picture, once set, stays.
  if (!cvsAppIcon()->BackdropTQR()) SetPicture(QStringLiteral("picReportABug"));
}

void ccBugReporter::cvsSmile_Opening() {
  cvsSmile()->SetBackdropTQR(Picture(QStringLiteral("picReportReceived128px")));
}

// ---- Sending

bool ccBugReporter::CanSend() { return ServiceUrl::HasService(); }

// Checks service, e-mail address and connection in that order and stops at the first that is
// missing, leaving the form as it was. Nothing is posted here: the press only starts the profile
// thread, and tmrThreadCheckFinished_Action posts once that has ended.
void ccBugReporter::btnSubmitReport_Pressed() {
  if (!CanSend()) {
    ShowMessage(QStringLiteral("This report cannot be sent.\n\n") + kNoServiceHelp);
    return;
  }
  // An address of blanks alone counts as missing.
  if (txtEMail()->text().trimmed().isEmpty()) {
    ShowMessage(QStringLiteral(
        "Sorry, we cannot submit this report as you have not specified an e-mail address, and we "
        "need it to process this request.\n\nIf we cannot reproduce this issue from the details "
        "in the report, we may need to contact you for more information. Additionally, without "
        "specifying an e-mail address, we would not be able to contact you when this bug has "
        "been resolved."));
    return;
  }
  if (!NetworkConnected()()) {
    ShowMessage(
        QStringLiteral("Failed to submit report as no internet connection was found.\n\n"
                       "Please connect to the internet and try again."));
    return;
  }
  // Leaving the form page also takes the Send button out of reach, so a second press cannot start
  // another report during the upload.
  panMain()->setCurrentIndex(1);
  // After a failed attempt the old thread object is still there, kept for SavedReportText. It is
  // stopped before the assignment below destroys it.
  if (mThread) mThread->Stop();
  mThread = std::make_unique<ThreadSystemReport>();
  // The box is read once, before the start; changing it later does not affect a report under way.
  mThread->ObtainProfile = chkIncludeProfile()->Value();
  mThread->Start();
  mTimer->SetRunMode(Scheduler::Timer::Mode::Multiple);
}

// Collects the form's key and value pairs. It reads the thread's result, so for sending it must be
// called only after the thread has ended; without a thread the profile is empty text.
QList<std::pair<QString, QString>> ccBugReporter::ReportFields() const {
  QList<std::pair<QString, QString>> fields = {
      {QStringLiteral("reporttype"), QStringLiteral("bugreport")},
      {QStringLiteral("appname"), QString::fromUtf8(BuildInfo::kProductLabel)},
      {QStringLiteral("appversion"), QString::fromUtf8(BuildInfo::kVersion)},
      {QStringLiteral("sysversion"), GlobalMethods::GetSystemVersion(false)},
      {QStringLiteral("systemprofile"), mThread ? mThread->SystemProfileResult : QString()},
      {QStringLiteral("name"), txtName()->text()},
      {QStringLiteral("email"), txtEMail()->text()},
      {QStringLiteral("subject"), txtNameOfFeature()->text()},
  };
  const QString message = txtReproducing()->toPlainText();
  // Stands in only for a message without any characters; SavedReportText uses the same sentence.
  fields.append(
      {QStringLiteral("message"),
       message.isEmpty() ? QStringLiteral("No information from the user provided.") : message});
  fields.append({QStringLiteral("crashlog"), TheCrashLog});
  fields.append({QStringLiteral("contact_us_style"),
                 ReporterStyle == 0 ? QStringLiteral("y") : QStringLiteral("n")});
  QByteArray preferences;
  QString name;
  // The two file fields are added together or not at all.
  if (PreferencesAttachment(&preferences, &name)) {
    fields.append({QStringLiteral("filedata"), Base64Lines(preferences)});
    fields.append({QStringLiteral("filename"), name});
  }
  return fields;
}

void ccBugReporter::tmrThreadCheckFinished_Action() {
  if (!mThread) {
    mTimer->SetRunMode(Scheduler::Timer::Mode::Off);
    return;
  }
  // Called from the timer on the owner's side, so the callback may touch the control; reason -1
  // asks for a repaint.
  const ThreadTQR::OwnerTickResult tick = mThread->OwnerTick([this](qint64 reason) {
    if (reason == -1) update();
  });
  if (tick != ThreadTQR::OwnerTickResult::Ended) return;
  // Switched off before the post, otherwise the next tick would find the thread ended again and
  // send the report a second time.
  mTimer->SetRunMode(Scheduler::Timer::Mode::Off);
  DictionaryRef form = NewDictionary();
  for (const auto& [key, value] : ReportFields()) form->SetValue(key, value);
  mSocket->SetFormData(form);
  mSocket->Post(ReportEndpoint()());
}

// Gives the ticket link from the server's answer, or nothing if the report was not accepted. An
// accepted report without a link gives empty text, which callers must keep apart from nothing.
std::optional<QString> ccBugReporter::SuccessLink(int httpStatus, const QString& content) {
  QString text = content;
  // Zero characters are removed before trimming, as one in front of the word would make the
  // comparison below fail.
  text.remove(QChar(0));
  text = text.trimmed();
  if (httpStatus < 200 || httpStatus > 299) return std::nullopt;
  const QString word = QStringLiteral("success");
  if (!text.startsWith(word)) return std::nullopt;
  QString rest = text.mid(word.size());
  // The link ends where the word appears again: "successABCsuccess" gives "ABC", and "success"
  // alone gives empty text.
  const qsizetype next = rest.indexOf(word);
  if (next >= 0) rest.truncate(next);
  return rest.trimmed();
}

// Turns an answer that SuccessLink did not accept into a sentence for the user. Status 404 with
// the phrase "Not Found" and an HTML page becomes "The server refused the report (error 404: Not
// Found).", while a plain text reason is added after a colon.
QString ccBugReporter::RefusalText(int httpStatus, const QString& reasonPhrase,
                                   const QString& content) {
  const QString words = ServerReplyText::Words(content);
  // A good status still ends up here when the answer did not begin with the success word, so the
  // server's own words are all there is to show.
  if (httpStatus >= 200 && httpStatus <= 299)
    return words.isEmpty() ? QStringLiteral("The server's answer was empty.") : words;
  const QString phrase = ServerReplyText::StatusPhrase(reasonPhrase);
  const QString status =
      QString::number(httpStatus) + (phrase.isEmpty() ? QString() : QStringLiteral(": ") + phrase);
  const QString refused =
      httpStatus >= 400 ? QStringLiteral("The server refused the report (error ") + status
                        : QStringLiteral("The server did not take the report (status ") + status;
  // An error page is the server's dress for its status, which says it better.
  const bool onlyTheStatus =
      words.isEmpty() || ServerReplyText::IsMarkup(content) ||
      words.compare(phrase, Qt::CaseInsensitive) == 0 ||
      words.compare(QString::number(httpStatus) + u' ' + phrase, Qt::CaseInsensitive) == 0;
  if (onlyTheStatus) return refused + QStringLiteral(").");
  return refused + QStringLiteral("): ") + words;
}

bool ccBugReporter::IsOpenableLink(const QString& link) { return ServiceUrl::IsHttpsAddress(link); }

void ccBugReporter::sktReport_ContentReceived(const QString&, int httpStatus,
                                              const QString& content) {
  // Tests for the presence of a link, not its content: an empty link still means that the report
  // arrived.
  const std::optional<QString> link = SuccessLink(httpStatus, content);
  if (!link) {
    panMain()->setCurrentIndex(0);
    ShowSendFailure(RefusalText(httpStatus, mSocket->ReplyPhrase(), content));
    return;
  }
  mSupportTicketLink = *link;
  const bool openable = IsOpenableLink(mSupportTicketLink);
  // Hiding the button does not change the outcome; the thank-you page appears with or without a
  // usable link.
  btnViewReport()->setVisible(openable);
  if (!openable)
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Bug report: the support ticket link is not an https address with a host; "
                       "View Report Online is hidden."));
  panMain()->setCurrentIndex(2);
  // Done only after the server accepted the report, so crash reports from a failed attempt stay
  // unmarked and can be offered again.
  BugReporter::MarkReportsSubmitted(*SourceCrashReports);
}

// Handles failures of the connection itself, where there is no status to explain. The log gets the
// raw message and the user a worded one.
void ccBugReporter::sktReport_Error(const RuntimeException& error) {
  panMain()->setCurrentIndex(0);
  CoreBasicUI::DebugLogTQR(QStringLiteral("Bug report: sending failed: ") + error.Message());
  ShowSendFailure(NetworkFailureText::InWords(QStringLiteral("the support service"), error));
}

void ccBugReporter::ShowSendFailure(const QString& description) {
  // The report stays in the form, but a user who gives up on sending would
  // lose it: the box offers to keep it in a file.
  const int answer = CoreBasicUI::MsgDialogTQR(
      MessageDialogIcon::kCaution, kFailedHeader, description, true, QStringLiteral("OK"), false,
      QStringLiteral("Cancel"), true, QStringLiteral("Save Report…"));
  // -1 stands for the third button, Save Report; OK simply returns to the form with its text
  // intact.
  if (answer == -1) SaveReport();
}

// ---- Other actions

void ccBugReporter::CloseWindowOrQuit(QPushButton* button) {
  // _Exit ends the process at once, without running destructors or exit handlers, which could fail
  // in a program that has just crashed. Nothing after this line runs in that case, so unsaved text
  // is gone.
  if (button->text().compare(QLatin1String("Quit Now"), Qt::CaseInsensitive) == 0) std::_Exit(1);
  window()->close();
}

void ccBugReporter::btnCloseQuitFirstPage_Pressed() { CloseWindowOrQuit(btnCloseQuitFirstPage()); }
void ccBugReporter::btnCloseQuitLastPage_Pressed() { CloseWindowOrQuit(btnCloseQuitLastPage()); }

void ccBugReporter::btnSaveReport_Pressed() { SaveReport(); }

// Takes its captions from the labels on the form, so the file follows the wording of the current
// style, such as "Subject:" or "Summary of issue:". The parts are separated by a blank line, and
// an empty profile or crash log is skipped without leaving a gap.
QString ccBugReporter::SavedReportText() {
  // The profile Send collected, or the same collected now. A saved report
  // always carries it: the box governs only what is sent.
  const QString profile =
      BugReporter::SystemProfileForReading(mThread && !mThread->SystemProfileResult.isEmpty()
                                               ? mThread->SystemProfileResult
                                               : BugReporter::GetSystemProfile(false, false));
  const auto caption = [](const QLabel* label) { return label->text().trimmed(); };
  const QString message = txtReproducing()->toPlainText();
  QStringList parts;
  parts << caption(lblBigInfo(0)) + u' ' + txtName()->text() + u'\n' + caption(lblBigInfo(1)) +
               u' ' + txtEMail()->text();
  parts << caption(lblSubjectTitle()) + u' ' + txtNameOfFeature()->text();
  parts << caption(lblStepsTitle()) + u'\n' +
               (message.isEmpty() ? QStringLiteral("No information from the user provided.")
                                  : message);
  if (!profile.isEmpty()) parts << profile;
  if (!TheCrashLog.isEmpty()) parts << TheCrashLog;
  return parts.join(QStringLiteral("\n\n"));
}

// Returns true only when the file has been written. Cancelling the file dialog and a failed write
// both give false, which KeepOrDiscardTypedText takes as a reason not to close.
bool ccBugReporter::SaveReport() {
  const QString product = QString::fromUtf8(BuildInfo::kProductLabel) + QStringLiteral(" (") +
                          QString::fromUtf8(BuildInfo::kVersion) + QStringLiteral(")");
  const QString name =
      GlobalLocalization::LocalizeTQR(ReporterStyle == 0 ? QStringLiteral("Support request for ^0")
                                                         : QStringLiteral("Crash log for ^0"),
                                      {product}) +
      QStringLiteral(".txt");
  const FolderItem file = FolderItemExtension::GetSaveFileTQR(QString(), QString(), name, {});
  // The user cancelled, so no message is shown.
  if (file.IsNone()) return false;
  // The save writes no mark for UTF-8 by itself; a saved report carries one.
  const EncodedText marked{QByteArray("\xEF\xBB\xBF") + SavedReportText().toUtf8(),
                           TextEncoding::UTF8};
  if (!FolderItemExtension::SaveInfoToFileTQR(file, marked, true, true)) {
    ShowMessage(QStringLiteral("Failed to save crash report!"));
    return false;
  }
  // Holds until the next change in one of the text fields, whose signals set it back to false.
  mSaved = true;
  return true;
}

// Tells whether closing would lose something the user entered. Blanks alone do not count, and
// neither does the crash log, which the user did not type.
bool ccBugReporter::HoldsTypedText() const {
  // Sent, or saved and left alone since: nothing would be lost.
  if (panMain()->currentIndex() == 2 || mSaved) return false;
  for (const TextFieldUndo* field : {txtName(), txtEMail(), txtNameOfFeature()})
    if (!field->text().trimmed().isEmpty()) return true;
  return !txtReproducing()->toPlainText().trimmed().isEmpty();
}

// True means that the window may close: nothing was typed, the text was saved, or the user chose
// to drop it.
bool ccBugReporter::KeepOrDiscardTypedText() {
  if (!HoldsTypedText()) return true;
  const int answer = CoreBasicUI::MsgDialogTQR(
      1, QStringLiteral("Do you want to save the report you typed?"),
      QStringLiteral("Your report will be lost if you close it without saving it."), true,
      QStringLiteral("Save…"), true, QStringLiteral("Cancel"), true, QStringLiteral("Don't Save"));
  // -1 is Don't Save and 1 is Save. Any other answer counts as Cancel and keeps the window open.
  if (answer == -1) return true;
  if (answer == 1) return SaveReport();
  return false;
}

void ccBugReporter::btnViewReport_Pressed() {
  // The button shows only for a link that passed IsOpenableLink.
  if (!IsOpenableLink(mSupportTicketLink)) return;
  CoreBasicUI::OpenURLOrOfferCopy(mSupportTicketLink);
}

void ccBugReporter::btnAutoFill_Opening() { btnAutoFill()->setVisible(true); }

void ccBugReporter::btnAutoFill_Pressed() {
  // A picker is still open, so the press is ignored. ContactPickerClosed clears the pointer and
  // makes the button work again.
  if (mPicker) return;
  mPicker = std::make_shared<CNContactPickerTQR>();
  mPicker->xInterface = this;
  // Keep it alive through the call: the picker may end at once.
  std::shared_ptr<CNContactPickerTQR> picker = mPicker;
  // The rectangle is in the button's own coordinates, and 2 asks for the picker at its right side.
  picker->showRelativeToRect(QRect(0, 0, 200, 300), btnAutoFill(), 2);
}

void ccBugReporter::btnViewCrashLog_Pressed() { panMain()->setCurrentIndex(3); }
void ccBugReporter::btnGoBack_Pressed() { panMain()->setCurrentIndex(0); }

void ccBugReporter::btnCopyToClip_Pressed() {
  // The log area accepts styled text, but the clipboard receives plain text only.
  QApplication::clipboard()->setText(txtCrashLog()->toPlainText());
}

// Replaces whatever stood in both fields. A card without an e-mail address empties that field,
// since FirstEMailTQR then gives empty text.
void ccBugReporter::ContactSelected(const ContactCard& contact) {
  txtEMail()->setText(CNContactModule::FirstEMailTQR(contact));
  txtName()->setText(CNContactModule::DisplayNameTQR(contact));
}

// Gives up only the form's own reference. While btnAutoFill_Pressed is still inside its call, its
// local pointer keeps the picker alive.
void ccBugReporter::ContactPickerClosed() { mPicker.reset(); }
