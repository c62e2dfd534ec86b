#include "ui/controls/HTMLViewerTQR.h"

#include <QFile>

#include "foundation/DebugLog.h"
#include "foundation/RuntimeException.h"
#include "io/FolderItemExtension.h"
#include "ui/windows/MsgBoxTQR.h"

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

}  // namespace

HTMLViewerTQR::HTMLViewerTQR(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OpenLink(url); });
}

HTMLViewerTQR::~HTMLViewerTQR() {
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
    setSource(item.URL(), QTextDocument::HtmlResource);
  } catch (const PageLoadException& e) {
    Show(QStringLiteral("HTMLViewer.LoadPage() is unavailable."),
         QStringLiteral("An OLE Exception has occured.") + kLF + QStringLiteral("Code: ") +
             QString::number(e.ErrorNumber()));
  }
  xLoadTempPages.append(item);
}

QVariant HTMLViewerTQR::loadResource(int type, const QUrl& name) {
  // Pages and their pictures come from local files only.
  const QString scheme = name.scheme();
  if (!scheme.isEmpty() && scheme != QLatin1String("file")) return {};
  return QTextBrowser::loadResource(type, name);
}

void HTMLViewerTQR::OpenLink(const QUrl& url) {
  if (url.scheme() == QLatin1String("https")) CoreBasicUI::OpenURLOrOfferCopy(url.toString());
}
