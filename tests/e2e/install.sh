#!/usr/bin/env bash
# The installed program: `cmake --install --strip` into a temporary prefix
# lays out the stripped executable, a valid launcher entry whose icon is in the
# hicolor theme at every usual size, the copyright file and the resources; the
# launcher's command starts the installed program, whose tray icon shows, which
# finds its version history in the installed resources and whose windows carry
# the launcher's StartupWMClass. `cpack -G DEB` packages the same files with
# computed dependencies and a maintainer's address. Uninstalling with the
# README's command leaves none of our files or folders.
source "$(dirname "$0")/lib/x11.bash"
program=$1
build=$(cd "$(dirname "$program")" && pwd)
id=com.tesmer.lumetra

e2e_begin
prefix="$E2E_TMP/prefix with space"

# Installing writes the build tree's manifest; keep the user's own.
manifest="$build/install_manifest.txt"
if [ -f "$manifest" ]; then
  cp "$manifest" "$E2E_TMP/manifest"
  trap 'mv "$E2E_TMP/manifest" "$manifest"; e2e_cleanup' EXIT
else
  trap 'rm -f "$manifest"; e2e_cleanup' EXIT
fi

cmake --install "$build" --prefix "$prefix" --strip >"$E2E_TMP/install.log" 2>&1 ||
  e2e_fail "cmake --install failed: $(tail -5 "$E2E_TMP/install.log")"
# cpack below installs too and writes its own manifest over this one.
cp "$manifest" "$E2E_TMP/installed.manifest"

[ -x "$prefix/bin/lumetra" ] || e2e_fail "no executable in $prefix/bin"
# The modules the program loads from its own folder only.
for module in lumetra_network.so lumetra_speech.so; do
  [ -f "$prefix/bin/$module" ] || e2e_fail "no $module beside the executable"
done
[ -f "$prefix/share/$id/versionhistory.html" ] || e2e_fail "the version history is not installed"
[ -s "$prefix/share/doc/lumetra/copyright" ] || e2e_fail "no copyright file"
if readelf -S "$prefix/bin/lumetra" | grep -qE '\.(symtab|debug_info)'; then
  e2e_fail "the installed executable is not stripped ($(du -h "$prefix/bin/lumetra" | cut -f1))"
fi

entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || e2e_fail "no launcher entry"
desktop-file-validate "$entry" || e2e_fail "the launcher entry is not valid"
value() { sed -n "s/^$1=//p" "$entry"; }
icon=$(value Icon)
[ -n "$icon" ] || e2e_fail "the launcher entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || e2e_fail "no scalable icon $icon"
# Each picture has the size of its folder.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || e2e_fail "no ${size}x${size} icon"
  [ "$(png_size "$png")" = "${size}x${size}" ] || e2e_fail "the ${size}x${size} icon is $(png_size "$png")"
done

# The launcher's command, found on the PATH as a desktop would.
e2e_start_xvfb
e2e_start_tray_host
e2e_skip_welcome
read -ra command <<<"$(value Exec)"
PATH="$prefix/bin:$PATH" e2e_start_program "$E2E_TMP/lumetra.log" "${command[@]}"
pid=$E2E_LAST_PID
e2e_wait_for "e2e_tray_icon_window lumetra" 20 || e2e_fail "no tray icon: $(tail -5 "$E2E_TMP/lumetra.log")"
[ "$(readlink "/proc/$pid/exe")" = "$prefix/bin/lumetra" ] ||
  e2e_fail "the launcher started $(readlink "/proc/$pid/exe")"

# Help and Support > Release Notes… of the one display's menu: the fourth
# entry, then the third of its submenu.
tray_icon=$(e2e_tray_icon_window lumetra)
xdotool mousemove --window "$tray_icon" 4 4 click 1
# The first opening builds the menu: the keys wait until it is painted.
e2e_wait_for "e2e_popup_window lumetra $tray_icon" 10 || e2e_fail "the menu did not open"
e2e_wait_painted "$(e2e_popup_window lumetra "$tray_icon")" || e2e_fail "the menu was never painted"
xdotool key --delay 120 Down Down Down Down Right Down Down Return
history_shown() { xdotool search --onlyvisible --name '^Version History$'; }
e2e_wait_for history_shown 10 ||
  e2e_fail "the version history did not open: $(xdotool search --onlyvisible --name . getwindowname %@ 2>&1)"
e2e_wait_painted "$(history_shown | head -1)" || e2e_fail "the version history was never painted"
import -window root "$E2E_TMP/history.png"
text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/history.png" - 2>/dev/null)
grep -q 'Version 6.0.2' <<<"$text" || e2e_fail "the version history shows: $text"
# Docks group a window under the launcher whose StartupWMClass is the
# window's class (the second string of WM_CLASS).
class=$(xprop -id "$(history_shown | head -1)" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
[ -n "$(value StartupWMClass)" ] && [ "$class" = "$(value StartupWMClass)" ] ||
  e2e_fail "the window's class is '$class', the launcher's StartupWMClass '$(value StartupWMClass)'"
kill -0 "$pid" || e2e_fail "the program ended: $(tail -5 "$E2E_TMP/lumetra.log")"

# The Debian package: the same files under /usr, and dependencies computed
# from the executable's libraries.
(cd "$build" && cpack -G DEB -B "$E2E_TMP/package") >"$E2E_TMP/cpack.log" 2>&1 ||
  e2e_fail "cpack failed: $(tail -5 "$E2E_TMP/cpack.log")"
deb=$(ls "$E2E_TMP/package"/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/lumetra usr/bin/lumetra_network.so usr/bin/lumetra_speech.so \
  "usr/share/applications/$id.desktop" "usr/share/$id/versionhistory.html" \
  "usr/share/icons/hicolor/48x48/apps/$icon.png" usr/share/doc/lumetra/copyright; do
  grep -q " \./$file\$" <<<"$contents" || e2e_fail "the package lacks /$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libxcb-randr0 libqt6network6 qt6-qpa-plugins; do
  grep -q "$package" <<<"$depends" || e2e_fail "the package does not depend on $package: $depends"
done
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ \<[^@\>]+@[^@\>]+\>$ ]] || e2e_fail "the package's maintainer has no address: $maintainer"

# Uninstalling: no file of ours is left, and no folder but those other
# programs share.
kill "$pid"
cmake -DMANIFEST="$E2E_TMP/installed.manifest" -P "$(dirname "$0")/../../cmake/Uninstall.cmake" >"$E2E_TMP/uninstall.log" 2>&1 ||
  e2e_fail "uninstalling failed: $(tail -5 "$E2E_TMP/uninstall.log")"
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./share ./share/applications ./share/doc ./share/icons " ] ||
  e2e_fail "uninstalling left: $left"
e2e_log "PASS"
