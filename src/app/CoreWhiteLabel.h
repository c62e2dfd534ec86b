#pragma once
// The product's hooks into the start-up and menus shared by the maker's
// applications: which Help items are available, the version history, the
// settings window, and the Help submenu of the maker's other installed
// applications.

namespace CoreWhiteLabel {

// Part of every preparation of the menu bar: switches on the Help items that
// are there (the maker's-apps submenu only while it is shown and has entries,
// Check for Updates only once there is an update engine).
void EnableHelpMenus();
// The product's extra start-up step: the maker's-apps submenu.
void StartupExtras();
// Fills the Help menu's "Tesmer Apps" submenu, once per run, with the
// maker's other applications that are installed, by their display names; hides
// the submenu and its divider when there is none. The applications are looked
// up now; the menu bar shows them once it is built.
void CreateBusinessMenu();
// Shows the open version-history window again, or opens one on the version
// history shipped with the program; tells the user when it is missing.
void ShowReleaseNotes();
// Opens the online manual in the web browser; a box tells when no browser
// opens it, or when this build has no maker's site to hold one.
void ShowOnlineHelp();
// Brings the settings window forward, or opens it on the pane shown last.
void ShowPreferencesWindow();

}  // namespace CoreWhiteLabel
