#include "ui/controls/HTMLViewerTQR.h"

#include <QFile>
#include <QTextDocument>
#include <functional>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "io/FolderItemExtension.h"

namespace {

const QString kLF = QStringLiteral("\n");

void Show(const QString& header, const QString& description) {
  CoreBasicUI::MsgBoxTQR(header + kLF + kLF + description, false, true, false, nullptr);
}

// The viewer could not read the page it was given.
class PageLoadException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
};

// The viewer's document asks the viewer for every resource, and only the
// viewer: the framework's own fallback would read any local file a page
// names and decode embedded data of any size.
class ViewerDocument : public QTextDocument {
 public:
  using Loader = std::function<QVariant(int type, const QUrl& name)>;
  ViewerDocument(QObject* parent, Loader loader) : QTextDocument(parent), mLoader(loader) {}
  void Detach() { mLoader = nullptr; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    return mLoader ? mLoader(type, name) : QVariant();
  }

 private:
  Loader mLoader;
};

// What a log line may quote of an address: never all of a long one.
QString Described(const QUrl& name) {
  constexpr qsizetype kQuoted = 120;
  const QString text = name.toString(QUrl::RemoveUserInfo);
  if (text.size() <= kQuoted) return text;
  return text.left(kQuoted) + QStringLiteral("... (%1 characters)").arg(text.size());
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

HTMLViewerTQR::HTMLViewerTQR(QWidget* parent) : QTextBrowser(parent) {
  setDocument(new ViewerDocument(
      this, [this](int type, const QUrl& name) { return loadResource(type, name); }));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OpenLink(url); });
}

HTMLViewerTQR::~HTMLViewerTQR() {
  if (auto* own = dynamic_cast<ViewerDocument*>(document())) own->Detach();
  for (qsizetype i = xLoadTempPages.size() - 1; i >= 0; --i) {
    const FolderItem& page = xLoadTempPages.at(i);
    if (!page.Exists()) continue;
    try {
      page.Remove();
    } catch (const IOException&) {
      CoreBasicUI::DebugLogTQR("Failed to delete temporary HTML file at: " +
                               FolderItemExtension::PathTQR(page, false));
    }
  }
  xLoadTempPages.clear();
}

void HTMLViewerTQR::LoadTemporaryPageTQR(const QString& html) {
  // Reserved at once: the name is ours, created exclusively and owner-only,
  // before the text is saved over it.
  const FolderItem item =
      FolderItemExtension::GetTempFolderItemTQR(true, QStringLiteral(".html"), FolderItem());
  if (item.IsNone()) {
    Show(QStringLiteral("Could not load temporary HTML page because a temporary item could not "
                        "be allocated on the startup disk."),
         QStringLiteral("Please ensure you have permission to write to this disk."));
    return;
  }
  if (!FolderItemExtension::SaveInfoToFileTQR(item, html, true, false)) {
    // The reserved empty file is no page; nothing else holds it.
    if (item.Exists()) {
      try {
        item.Remove();
      } catch (const IOException&) {
      }
    }
    return;
  }
  if (!item.Exists()) {
    Show(QStringLiteral("Failed to find temporary HTML page after it was written to the disk."),
         QStringLiteral("The temporary file may have been deleted before it could be read, or "
                        "you may have not had permission to create this file in the computer's "
                        "temporary folder."));
    return;
  }
  try {
    QFile page(item.NativePath());
    if (!page.open(QIODevice::ReadOnly)) throw PageLoadException(page.errorString(), page.error());
    page.close();
    mTemporaryPage = item.URL();
    setSource(item.URL(), QTextDocument::HtmlResource);
  } catch (const PageLoadException& e) {
    Show(QStringLiteral("HTMLViewer.LoadPage() is unavailable."),
         QStringLiteral("An OLE Exception has occured.") + kLF + QStringLiteral("Code: ") +
             QString::number(e.ErrorNumber()));
  }
  xLoadTempPages.append(item);
}

void HTMLViewerTQR::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  mPage = name.adjusted(QUrl::RemoveFragment);
  mRefused.clear();
  QTextBrowser::doSetSource(name, type);
}

QVariant HTMLViewerTQR::loadResource(int type, const QUrl& name) {
  const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource;
  if (page && !mPage.isEmpty() && name.adjusted(QUrl::RemoveFragment) == mPage) {
    if (mPage != mTemporaryPage) return QTextBrowser::loadResource(type, name);
    // Our own page, written as UTF-8: shown up to the bound.
    QFile file(mPage.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return BoundedPage(QString::fromUtf8(file.readAll()));
  }
  if (!page && name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
    return QTextBrowser::loadResource(type, name);
  if (!page && name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
    if (std::optional<QByteArray> data = EmbeddedData(name)) return *data;
    Refuse(name, QStringLiteral("embedded data is shown up to %1 MB and only when well formed")
                     .arg(kEmbeddedLimit / (1024 * 1024)));
    return {};
  }
  Refuse(name, QStringLiteral("only what the page embeds or the program holds is shown"));
  return {};
}

void HTMLViewerTQR::Refuse(const QUrl& name, const QString& why) {
  const QString described = Described(name);
  if (mRefused.contains(described)) return;
  mRefused.insert(described);
  CoreBasicUI::DebugLogTQR(QStringLiteral("HTML viewer: refused to load ") + described +
                           QStringLiteral(": ") + why + QLatin1Char('.'));
}

std::optional<QByteArray> HTMLViewerTQR::EmbeddedData(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString path = url.path(QUrl::FullyEncoded);
  // Base64 spends four characters on three bytes; more cannot decode to
  // kEmbeddedLimit bytes or less.
  if (path.size() > kEmbeddedLimit / 3 * 4 + 4096) return std::nullopt;
  const QByteArray encoded = path.toLatin1();
  const qsizetype comma = encoded.indexOf(',');
  if (comma < 0) return std::nullopt;
  const QByteArray header =
      QByteArray::fromPercentEncoding(encoded.left(comma)).trimmed().toLower();
  QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
  if (header.endsWith(";base64")) {
    payload.removeIf(IsAsciiSpace);
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    payload = std::move(*decoded);
  }
  if (payload.size() > kEmbeddedLimit) return std::nullopt;
  return payload;
}

QString HTMLViewerTQR::BoundedPage(const QString& html) {
  qsizetype weight = 0;
  const qsizetype size = html.size();
  qsizetype i = 0;
  while (i < size) {
    qsizetype next = i + 1;
    qsizetype cost = 1;
    if (html.at(i) == QLatin1Char('<')) {
      // A tag runs to its '>', quoted values included; a long one (an
      // embedded picture, a value never closed) weighs by its length too.
      QChar quote;
      while (next < size) {
        const QChar c = html.at(next++);
        if (!quote.isNull()) {
          if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
          quote = c;
        } else if (c == QLatin1Char('>')) {
          break;
        }
      }
      cost = kTagWeight + (next - i) / 64;
    }
    if (weight + cost > kShownPageLimit)
      return html.left(i) +
             QStringLiteral("<p><i>The rest of this page is too long to be shown here.</i></p>");
    weight += cost;
    i = next;
  }
  return html;
}

void HTMLViewerTQR::OpenLink(const QUrl& url) {
  if (url.scheme() == QLatin1String("https")) CoreBasicUI::OpenURLOrOfferCopy(url.toString());
}
