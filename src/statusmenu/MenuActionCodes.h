#pragma once
// The numbers the status menu's items carry. A negative tag names a global
// action; a positive tag indexes the tag table, whose entries name a display
// and one of the display action codes below. The numbers are stored in menu
// items and must not change.

#include <QtGlobal>

namespace MenuTag {
inline constexpr qint64 kNone = 0;
inline constexpr qint64 kAbout = -1;
inline constexpr qint64 kCheckForUpdates = -2;
inline constexpr qint64 kHelp = -3;
inline constexpr qint64 kQuit = -4;
inline constexpr qint64 kSettings = -7;
inline constexpr qint64 kRescanDisplays = -8;
inline constexpr qint64 kRestoreColorSync = -9;
inline constexpr qint64 kContactSupport = -11;
inline constexpr qint64 kDebugLog = -12;
inline constexpr qint64 kReleaseNotes = -13;
inline constexpr qint64 kDisplaysSettings = -14;
inline constexpr qint64 kColorSyncUtility = -15;
inline constexpr qint64 kSystemInformation = -16;
inline constexpr qint64 kCopyAllDisplayInformation = -17;
inline constexpr qint64 kExportAllDisplayInformation = -18;
}  // namespace MenuTag

namespace DisplayAction {
inline constexpr qint64 kDetailedInformation = -2;
inline constexpr qint64 kCopyDisplayInformation = -3;
inline constexpr qint64 kToggleFavorite = -4;
inline constexpr qint64 kClearFavorites = -5;
inline constexpr qint64 kModeDetails = -6;
inline constexpr qint64 kApply = -7;
}  // namespace DisplayAction
