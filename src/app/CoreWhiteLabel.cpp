/*
 * Connects the product to the shared Help menu and windows. StartupExtras leads to a scan of the
 * installed applications, whose result travels in a closure to the menu bar and becomes submenu
 * entries there. EnableHelpMenus has to run at each preparation, because items that are not
 * auto-enabled switch themselves off first. The manual and release-notes functions check that
 * their target exists and show a modal message when it does not.
 */
#include "app/CoreWhiteLabel.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <utility>

#include "BuildInfo.h"
#include "app/BusinessNSStatusMenuItemTQR.h"
#include "app/CoreBasicUI.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "base/TextCompare.h"
#include "foundation/ServiceUrl.h"
#include "io/FolderItemExtension.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/preferences/Preferences.h"

namespace CoreWhiteLabel {

namespace {
void EnableIfPresent(MenuItemTQR* item) {
  if (item) item->Enable();
}

// Equal texts match even when no such file exists. Otherwise links are resolved, so a link and its
// target count as one program; canonicalFilePath is empty for a missing file, and the emptiness
// test keeps two missing files from matching.
bool SameProgram(const QString& a, const QString& b) {
  const QString canonicalA = QFileInfo(a).canonicalFilePath();
  return a == b || (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath());
}

QIcon ApplicationIcon(const QString& icon) {
  if (icon.isEmpty()) return {};
  // An absolute path is loaded as an image file; anything else is looked up as a name in the icon
  // theme.
  return QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
}

BusinessNSStatusMenuItemTQR* NewEntry(const QString& domain, const InstalledApplication& app) {
  auto* entry = new BusinessNSStatusMenuItemTQR();
  // The name is shown as it is: an ampersand is no access key.
  QString caption = QFileInfo(app.executable).completeBaseName();
  entry->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
  entry->setIcon(ApplicationIcon(app.icon));
  entry->Tag = app;
  entry->BundleUID = domain;
  return entry;
}
}  // namespace

void EnableHelpMenus() {
  // Before the start-up has made the update engine there is nothing to check with.
  if (CoreBasicUI::xUpdateChecker) EnableIfPresent(HelpCheckforUpdates());
  RequiredMenuItem(HelpAbout()).Enable();
  if (MenuItemTQR* apps = HelpTesmer(); apps && apps->Visible() && apps->Count() > 0)
    apps->Enable();
  EnableIfPresent(HelpHelp());
  EnableIfPresent(HelpReleaseNotes());
  RequiredMenuItem(HelpReportaBug()).Enable();
}

void StartupExtras() { CreateBusinessMenu(); }

void CreateBusinessMenu() {
  const QString prefix = QString::fromLatin1(BuildInfo::kMakerNamespace);
  const QString ownProgram = Platform::applicationBundle().ExecutablePath();
  struct Found {
    QString domain;
    InstalledApplication app;
  };
  QList<Found> found;
  for (const QString& domain : Platform::preferences().ApplicationList()) {
    if (domain.size() < prefix.size() || !TextEquals(domain.left(prefix.size()), prefix)) continue;
    // The first installed application of a domain wins; a domain whose lookup failed is not in
    // found and may be tried again.
    if (std::any_of(found.begin(), found.end(),
                    [&domain](const Found& f) { return TextEquals(f.domain, domain); }))
      continue;
    std::optional<InstalledApplication> app =
        Platform::installedApplications().FindApplication(domain);
    if (!app) continue;
    // Leaves out the running program itself; when its own path is unknown, this test excludes
    // nothing.
    if (!ownProgram.isEmpty() && SameProgram(app->executable, ownProgram)) continue;
    found << Found{domain, std::move(*app)};
  }
  // The stable sort keeps applications with equal names in the order ApplicationList gave them.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return TextCompare(a.app.name, b.app.name) < 0;
  });

  // The applications are those installed now, listed once the bar is built.
  ChangeApplicationMenuBar([found = std::move(found)] {
    // The closure owns the list, so it stays valid after CreateBusinessMenu has returned.
    MenuItemTQR& submenu = RequiredMenuItem<MenuItemTQR>(HelpTesmer());
    // Once hidden here, the submenu also fails the visibility test in EnableHelpMenus and stays
    // switched off.
    if (found.isEmpty()) {
      submenu.SetVisible(false);
      if (MenuItemTQR* divider = HelpTesmerDivider()) divider->SetVisible(false);
      return;
    }
    for (const Found& f : found) submenu.Append(NewEntry(f.domain, f.app));
  });
}

void ShowOnlineHelp() {
  if (!ServiceUrl::HasService()) {
    CoreBasicUI::MsgBoxTQR(
        QStringLiteral("This build of Lumetra has no online help.\n\n"
                       "It was built without the address of the maker's site, which holds the "
                       "manual."),
        false, true, false, nullptr);
    return;
  }
  CoreBasicUI::OpenURLOrOfferCopy(
      ServiceUrl::MakerServiceURL(QStringLiteral("/products/lumetra/manual.php")).toString());
}

void ShowReleaseNotes() {
  const FolderItem history = FolderItemExtension::GetLocalSupportFileTQR(
      false, false, QStringLiteral("versionhistory.html"));
  if (history.IsNone() || !history.Exists()) {
    CoreBasicUI::MsgBoxTQR(
        QStringLiteral("Failed to locate the version history for this product.\n\n"
                       "Please redownload and install this application. If the problem persists, "
                       "please contact Tesmer Software, Inc."),
        false, true, false, nullptr);
    return;
  }
  CoreBasicUI::windowOpeners().showVersionHistory(history.URL());
}

void ShowPreferencesWindow() { CoreBasicUI::windowOpeners().showPreferences(); }

}  // namespace CoreWhiteLabel
