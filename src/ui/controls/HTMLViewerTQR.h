#pragma once
// An HTML viewer that shows text handed over as a string by way of a
// temporary page file, and deletes every page it wrote when it is destroyed.
// It runs no scripts and reads nothing from disk or the network besides the
// page it was given: pictures and style sheets are shown only when embedded
// in the page (data: addresses up to kEmbeddedLimit) or in the program's own
// resources (qrc:); anything else is refused with one log line. Only https
// links are opened, in the user's browser. A page is rewritten before the
// framework reads it, so that its structure is bounded and no picture it
// names can reach the framework's own loading; and it is tried first away
// from the main thread (PageLayoutTrial), which lays out only as much of it
// as costs at most kLayoutBudget: what costs more is cut, or not shown, with
// one log line. What is copied or dragged from a page is its text as it
// reads, without the break opportunities the viewer gave its long words but
// with the page's own.

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QTextBrowser>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>

#include "io/FolderItem.h"
#include "ui/controls/PageLayoutTrial.h"

class HTMLViewerTQR : public QTextBrowser {
 public:
  // The largest embedded picture or style sheet shown, decoded.
  static constexpr qsizetype kEmbeddedLimit = 2 * 1024 * 1024;
  // How much of a page is shown at most, whatever its trial finds: its text
  // counts a unit a character and each tag kTagWeight units.
  static constexpr qsizetype kShownPageLimit = 100'000;
  static constexpr qsizetype kTagWeight = 20;
  // A page's weight bounds the parts its trial measures, so that each next
  // part costs about twice as much whatever the page's shape; shown without
  // a trial's part, a page is bounded by kShownPageLimit alone.
  static constexpr qsizetype kWholePage = std::numeric_limits<qsizetype>::max();
  // The most that a page's costliest step may take the main thread: reading
  // it in and laying it out, or laying it out anew at another width, and
  // painting a viewport of it.
  static constexpr PageLayoutTrial::Cost kLayoutBudget = std::chrono::milliseconds(200);
  // The longest run of text shown without a break opportunity; each run of
  // one script or direction weighs as much as a tag.
  static constexpr qsizetype kUnbrokenRunLimit = 80;
  // A break opportunity the viewer adds goes between grapheme clusters, but
  // a cluster of more characters than this (marks piled on one letter, a
  // long chain of joined pictographs) shows as no one glyph, and gets one
  // after this many.
  static constexpr qsizetype kClusterLimit = 32;
  // The framework's layout cost grows about threefold with each level of
  // nested tables, and its style matching with every level of nesting: what
  // lies deeper is shown without that structure.
  static constexpr int kNestingLimit = 24;
  static constexpr int kTableNestingLimit = 3;
  static constexpr int kTableLevelWeight = 3;
  // Pictures are decoded once, and only up to these sizes.
  static constexpr qint64 kPicturePixelLimit = 4 * 1024 * 1024;
  static constexpr qint64 kPagePixelLimit = 8 * 1024 * 1024;

  // A page as the framework is given it.
  struct ShownPage {
    QString html;
    // The sources of its pictures: each <img> names one by its place here.
    QStringList pictures;
    // The picture sources left out, as the page names them.
    QStringList refused;
    // Whether its end was left out for the bound, and whether for
    // kShownPageLimit, which no larger bound lifts.
    bool cut = false;
    bool capped = false;
    // Where it was cut, the character of the page's text that followed
    // there, whatever markup lay between; empty where none did, and a
    // zero-width joiner where more tags came first than a cut reads.
    QString after;
  };

  explicit HTMLViewerTQR(QWidget* parent = nullptr);
  ~HTMLViewerTQR() override;

  void LoadTemporaryPageTQR(const QString& html);

  // Whether a page is still being tried; the page shown before stays until
  // the trial answers.
  bool IsPreparing() const { return mTrial != nullptr; }
  // What shows instead of a page too costly to show any of.
  void SetUnshownText(const QString& text) { mUnshownText = text; }
  // What a trial measures a part of a page by, on its worker: tests give
  // their own; nothing is the real measure (PageLayoutTrial::Measure).
  using LayoutCost = std::function<PageLayoutTrial::Cost(
      const QString& part, const PageLayoutTrial::Setting&, const std::atomic<bool>& cancelled)>;
  static void SetLayoutCost(LayoutCost cost);

  // The page itself (the one last given to setSource), or what the page
  // embeds; nothing else.
  QVariant loadResource(int type, const QUrl& name) override;

  // The pages written and loaded, oldest first.
  const QList<FolderItem>& TemporaryPages() const { return xLoadTempPages; }

  // Pure: the page as shown. Its tags are written out anew, every element
  // closed; elements past kNestingLimit and tables past kTableNestingLimit
  // are left out with their text kept; the page is cut after
  // kShownPageLimit units, or once it weighs more than `limit`, with a
  // closing line that says so: a unit inside tables weighs
  // kTableLevelWeight times more per level and each run of one script or
  // direction weighs as a tag besides its characters. Pictures other than
  // embedded ones and the program's own are left out, and of an attribute
  // named twice the first counts. A reference to no character (nothing,
  // half of a surrogate pair, past Unicode) is written as the replacement
  // character, as HTML reads it, and so is a NUL in a value; a NUL in the
  // text is left out, as HTML ignores it there.
  static ShownPage PageAsShown(const QString& html, qsizetype limit = kWholePage);
  // Makes what the framework read of a shown page ready to lay out: its
  // text gets a zero-width space wherever it would run on past
  // kUnbrokenRunLimit characters without a break opportunity, at the start
  // of the grapheme cluster that runs past; and where the page was cut,
  // before the text `cutAfter` (ShownPage::after), the cluster cut through
  // is left out too. Where the spaces are, in order.
  static QList<int> PrepareShown(QTextDocument* document,
                                 const std::optional<QString>& cutAfter = std::nullopt);
  // Pure: the bytes of a data: address, or nothing when it is not one, is
  // malformed or holds more than kEmbeddedLimit bytes.
  static std::optional<QByteArray> EmbeddedData(const QUrl& url);

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // The text of the page at that address, as loadResource reads it.
  QVariant ReadPage(int type, const QUrl& name);
  PageLayoutTrial::Setting TrialSetting() const;
  // `tried`: the text the trial measured, which the framework is given
  // rather than the page read again, as it may have changed since.
  void ShowTried(const QUrl& name, QTextDocument::ResourceType type,
                 const PageLayoutTrial::Outcome& outcome, std::optional<QString> tried = {});
  // Shows the page as far as its trial's outcome lets it, logging a cut.
  void ShowTrialOutcome(const QUrl& name, QTextDocument::ResourceType type,
                        const PageLayoutTrial::Outcome& outcome, const QString& html);
  void CancelTrial();
  void OpenLink(const QUrl& url);
  void Refuse(const QUrl& name, const QString& why);
  QString ShowPage(const QString& html);
  QVariant Picture(const QString& source, const QUrl& url);

  QList<FolderItem> xLoadTempPages;
  // The page setSource was last given, and whether it is one of ours.
  QUrl mPage;
  QUrl mTemporaryPage;
  // The running trial's cancel, and how much of the page it let show.
  std::shared_ptr<std::atomic<bool>> mTrial;
  qsizetype mShownLimit = kWholePage;
  std::optional<QString> mTriedText;
  // Where the shown page's added breaks are: what a copy takes out.
  QList<int> mShownBreaks;
  // While the framework reads a page: that it is not laid out yet, and
  // what followed its cut.
  bool mLayoutHeld = false;
  std::optional<QString> mCutAfter;
  QString mUnshownText = QStringLiteral("This page could not be shown.");
  // Refused addresses are logged once each: a page is drawn many times.
  QSet<QString> mRefused;
  // The shown page's pictures, each decoded once, and the pixels they hold.
  QStringList mPictures;
  QHash<QString, QPixmap> mDecoded;
  qint64 mPagePixels = 0;
  bool mPixelsRefused = false;
};
