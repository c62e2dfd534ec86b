#!/usr/bin/env bash
# The installed program: `cmake --install --strip` into a temporary prefix
# lays out the stripped executable, its modules in its own library folder
# (lib/lumetra, never bin) byte for byte as the program was built with them,
# a valid launcher entry whose icon is in the
# hicolor theme at every usual size, the copyright file and the resources; the
# launcher's command starts the installed program, whose tray icon shows, which
# finds its version history in the installed resources and whose windows carry
# the launcher's StartupWMClass. `cpack -G DEB` packages the same files with
# computed dependencies and a maintainer's address, without the install's
# manifest, in a package lintian finds no error in and that leaves nothing
# listed after its removal. Uninstalling with the README's command, after the
# package was built, leaves none of our files or the folders the install made
# in the prefix and touches nothing else: the other programs' files and the
# folders that were there, and the installed package's files (here stand-ins
# on a private /usr/share/doc) that the build tree's manifest names after
# cpack. A manifest naming a path outside its prefix is refused and nothing
# is removed.
source "$(dirname "$0")/lib/x11.bash"
program=$1
# The build tree is laid out as a prefix: the program is in its bin/.
build=$(cd "$(dirname "$(readlink -f "$program")")/.." && pwd)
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

# Other programs' files in the folders we share, and a folder that was there
# empty.
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/icons"
echo other >"$prefix/bin/other-tool"
echo other >"$prefix/share/applications/other-program.desktop"
# Installed twice, as an upgrade does: the second install finds the folders
# the first one made.
for round in 1 2; do
  cmake --install "$build" --prefix "$prefix" --strip >"$E2E_TMP/install.log" 2>&1 ||
    e2e_fail "cmake --install failed: $(tail -5 "$E2E_TMP/install.log")"
  if grep -q 'CMake Warning' "$E2E_TMP/install.log"; then
    e2e_fail "the install warns: $(cat "$E2E_TMP/install.log")"
  fi
done
kept="$prefix/share/$id/install-manifest.txt"
grep -qx 'bin/lumetra' "$kept" 2>/dev/null || e2e_fail "the install kept no manifest of its own in the prefix"
grep -q 'other' "$kept" && e2e_fail "the prefix's manifest names files the install did not write: $(cat "$kept")"

[ -x "$prefix/bin/lumetra" ] || e2e_fail "no executable in $prefix/bin"
# The modules, in the program's library folder, are the very files whose
# digest the program was built with (it loads nothing else): not stripped
# again on the way.
modules=(lumetra_network.so lumetra_speech.so)
for module in "${modules[@]}"; do
  [ -f "$prefix/lib/lumetra/$module" ] || e2e_fail "no $module in $prefix/lib/lumetra"
  cmp -s "$build/lib/lumetra/$module" "$prefix/lib/lumetra/$module" ||
    e2e_fail "the installed $module is not the one the program was built with"
done
left_in_bin=$(cd "$prefix/bin" && ls)
[ "$left_in_bin" = "$(printf 'lumetra\nother-tool')" ] || e2e_fail "bin holds more than the program: $left_in_bin"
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
history_shown() { e2e_search --onlyvisible --name '^Version History$'; }
e2e_wait_for history_shown 10 ||
  e2e_fail "the version history did not open: $(xdotool search --onlyvisible --name . getwindowname %@ 2>&1)"
e2e_wait_painted "$(history_shown | head -1)" || e2e_fail "the version history was never painted"
# The page shows once its trial away from the main thread has ended.
history_reads() {
  import -window root "$E2E_TMP/history.png" &&
    text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/history.png" - 2>/dev/null) &&
    grep -q 'Version 6.0.2' <<<"$text"
}
text=
e2e_wait_for history_reads 10 || e2e_fail "the version history shows: $text"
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
for file in usr/bin/lumetra usr/lib/lumetra/lumetra_network.so usr/lib/lumetra/lumetra_speech.so \
  "usr/share/applications/$id.desktop" "usr/share/$id/versionhistory.html" \
  "usr/share/icons/hicolor/48x48/apps/$icon.png" usr/share/doc/lumetra/copyright; do
  grep -q " \./$file\$" <<<"$contents" || e2e_fail "the package lacks /$file"
done
grep -qE ' \./usr/bin/[^/]+\.so$' <<<"$contents" &&
  e2e_fail "the package has modules in /usr/bin: $(grep '/usr/bin/' <<<"$contents")"
dpkg-deb -x "$deb" "$E2E_TMP/unpacked"
for module in "${modules[@]}"; do
  cmp -s "$build/lib/lumetra/$module" "$E2E_TMP/unpacked/usr/lib/lumetra/$module" ||
    e2e_fail "the packaged $module is not the one the program was built with"
done
grep -q 'install-manifest' <<<"$contents" && e2e_fail "the package carries the install's manifest"
# Building the package wrote the build tree's manifest with its own paths.
grep -qx '/usr/share/doc/lumetra/copyright' "$manifest" ||
  e2e_fail "cpack did not write the build tree's manifest: $(head -3 "$manifest")"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libxcb-randr0 libqt6network6 qt6-qpa-plugins; do
  grep -q "$package" <<<"$depends" || e2e_fail "the package does not depend on $package: $depends"
done
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ \<[^@\>]+@[^@\>]+\>$ ]] || e2e_fail "the package's maintainer has no address: $maintainer"
# Debian's own checks find no error in it.
lintian --fail-on error "$deb" >"$E2E_TMP/lintian.log" 2>&1 ||
  e2e_fail "lintian finds errors in the package: $(grep -v 'root privileges' "$E2E_TMP/lintian.log")"
# Installed and removed again, in a package database of its own, the package
# is gone: dpkg keeps a package that has configuration files or a removal
# script listed after its removal (as "rc"), and this one has neither.
admin="$E2E_TMP/dpkg"
mkdir -p "$admin/updates" "$admin/info" "$admin/triggers" "$E2E_TMP/root"
touch "$admin/status" "$admin/available"
private_dpkg() { dpkg --admindir="$admin" --instdir="$E2E_TMP/root" --force-depends --force-not-root --log=/dev/null "$@"; }
private_dpkg -i "$deb" >"$E2E_TMP/dpkg.log" 2>&1 || e2e_fail "the package does not install: $(tail -5 "$E2E_TMP/dpkg.log")"
[ -x "$E2E_TMP/root/usr/bin/lumetra" ] || e2e_fail "installing the package put no /usr/bin/lumetra"
private_dpkg -r lumetra >>"$E2E_TMP/dpkg.log" 2>&1 || e2e_fail "the package does not remove: $(tail -5 "$E2E_TMP/dpkg.log")"
listed=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' lumetra 2>/dev/null || true)
[ -z "$listed" ] || e2e_fail "after its removal the package is still listed as '$listed'"

# Uninstalling with the README's command: no file of ours is left in the
# prefix, and no folder the install made; those that were there before stay.
# The installed package's files, stand-ins here on a private /usr/share/doc,
# stay.
kill "$pid"
uninstall=$(cd "$(dirname "$0")/../.." && pwd)/cmake/Uninstall.cmake
readme_command=$(sed -n 's/^ *sudo \(cmake .*Uninstall\.cmake\)$/\1/p' "$(dirname "$uninstall")/../README.md")
# Its prefix is ours here; a command that names none would act on the real
# /usr/local.
[[ $readme_command == *-DPREFIX=/usr/local* || $readme_command == *-DMANIFEST=* ]] ||
  e2e_fail "the README gives no uninstall command for /usr/local: '$readme_command'"
read -ra command <<<"$readme_command"
command=("${command[@]/#-DPREFIX=\/usr\/local/-DPREFIX=$prefix}")
command=("${command[@]/#cmake\/Uninstall.cmake/$uninstall}")
package_file=/usr/share/doc/lumetra/copyright
if unshare --mount true 2>/dev/null; then
  (cd "$build/.." && unshare --mount bash -c '
    mount -t tmpfs lumetra-e2e /usr/share/doc && mkdir /usr/share/doc/lumetra &&
      echo package >"$1" || exit 90
    shift
    "$@" || exit 91
    [ -f /usr/share/doc/lumetra/copyright ] || exit 92' _ "$package_file" "${command[@]}") \
    >"$E2E_TMP/uninstall.log" 2>&1
  status=$?
  [ "$status" = 92 ] && e2e_fail "uninstalling removed the package's $package_file: $(tail -5 "$E2E_TMP/uninstall.log")"
else
  e2e_log "no private mount namespace: the package's files are not stood in for"
  (cd "$build/.." && "${command[@]}") >"$E2E_TMP/uninstall.log" 2>&1
  status=$?
fi
[ "$status" = 0 ] || e2e_fail "uninstalling failed ($status): $(tail -5 "$E2E_TMP/uninstall.log")"
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/other-tool ./share ./share/applications ./share/applications/other-program.desktop ./share/icons " ] ||
  e2e_fail "uninstalling left: $left"

# A manifest that names a path outside its prefix, directly or through a
# linked folder, is refused before anything is removed.
other="$E2E_TMP/other prefix"
mkdir -p "$other/bin" "$other/share/$id" "$E2E_TMP/elsewhere"
ln -s "$E2E_TMP/elsewhere" "$other/share/linked"
for outside in ../outside.txt share/linked/outside.txt; do
  echo ours >"$other/bin/lumetra"
  echo theirs >"$E2E_TMP/outside.txt"
  echo theirs >"$E2E_TMP/elsewhere/outside.txt"
  printf 'bin/lumetra\n%s\n' "$outside" >"$other/share/$id/install-manifest.txt"
  cmake -DPREFIX="$other" -P "$uninstall" >"$E2E_TMP/refused.log" 2>&1 &&
    e2e_fail "a manifest naming $outside was followed: $(cat "$E2E_TMP/refused.log")"
  [ -f "$other/bin/lumetra" ] && [ -f "$E2E_TMP/outside.txt" ] && [ -f "$E2E_TMP/elsewhere/outside.txt" ] ||
    e2e_fail "a refused manifest naming $outside removed files"
done
e2e_log "PASS"
