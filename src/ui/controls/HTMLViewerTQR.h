#pragma once
// An HTML viewer that shows text handed over as a string by way of a
// temporary page file, and deletes every page it wrote when it is destroyed.
// It runs no scripts and fetches nothing remote; only https links are opened,
// in the user's browser.

#include <QTextBrowser>

#include "io/FolderItem.h"

class HTMLViewerTQR : public QTextBrowser {
 public:
  explicit HTMLViewerTQR(QWidget* parent = nullptr);
  ~HTMLViewerTQR() override;

  void LoadTemporaryPageTQR(const QString& html);

  QVariant loadResource(int type, const QUrl& name) override;

  // The pages written and loaded, oldest first.
  const QList<FolderItem>& TemporaryPages() const { return xLoadTempPages; }

 private:
  void OpenLink(const QUrl& url);

  QList<FolderItem> xLoadTempPages;
};
