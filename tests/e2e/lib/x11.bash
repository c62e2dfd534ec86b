# Shared helpers of the end-to-end tests: a private X server with a tray host,
# isolated user folders, and clean-up of everything a test started.
# Each test sources this file and calls e2e_begin first.

set -euo pipefail

E2E_PIDS=()
E2E_TMP=""

e2e_log() { printf '[e2e] %s\n' "$*" >&2; }
e2e_fail() { printf '[e2e] FAIL: %s\n' "$*" >&2; exit 1; }

# The program keeps its one-copy lock in the home the user database gives,
# whatever $HOME says, and in /tmp/com.tesmer.lumetra-UID. So that a test
# leaves the user's own alone, the script $1 (arguments after it) runs again
# in a private mount namespace whose user database gives this user the
# test's home, and where a folder of the test's stands for the one in /tmp;
# for a user other than root, through a user namespace as root that then
# maps the user back. Skipped where no such namespace can be made.
e2e_private_home() {
  local tmp uid gid inner locks
  tmp=$(mktemp -d /tmp/lumetra-e2e.XXXXXX)
  uid=$(id -u) gid=$(id -g)
  locks=/tmp/com.tesmer.lumetra-$uid
  mkdir -m 700 "$tmp/locks"
  [ -d "$locks" ] || mkdir -m 700 "$locks"
  awk -F: -v OFS=: -v uid="$uid" -v home="$tmp/home" \
    '$3 == uid { $6 = home; found = 1 } { print } END { exit !found }' /etc/passwd >"$tmp/passwd" ||
    printf '%s:x:%s:%s::%s:/bin/sh\n' "$(id -un)" "$uid" "$gid" "$tmp/home" >>"$tmp/passwd"
  local -a private=(unshare --mount)
  inner='bash "$@"'
  if [ "$uid" -ne 0 ]; then
    private=(unshare --user --map-root-user --mount)
    inner="unshare --user --map-user=$uid --map-group=$gid $inner"
  fi
  if ! "${private[@]}" true 2>/dev/null; then
    rm -rf "$tmp"
    printf '[e2e] SKIP: no private mount namespace to give the program a home of its own\n' >&2
    exit 77
  fi
  LUMETRA_E2E_TMP=$tmp exec "${private[@]}" sh -c "tmp=\$1; shift
    mount --bind \"\$tmp/passwd\" /etc/passwd && mount --bind \"\$tmp/locks\" $locks || exit 1
    status=0; $inner || status=\$?; rm -rf \"\$tmp\"; exit \$status" sh "$tmp" "$@"
}
[ -n "${LUMETRA_E2E_TMP:-}" ] || e2e_private_home "$0" "$@"

# A command that fails where nothing tests it ends the script (set -e)
# without a word: say where it was and what it ran, with the functions it
# ran in. The trap is inherited by functions (errtrace) and speaks only in
# the script's own shell and where errexit is on, so not in a command
# substitution or a pipeline's subshell, whose caller fails in turn.
e2e_errexit() {
  local status=$1 command=$2 i calls=""
  [[ $- == *e* ]] && [ "$BASHPID" = "$$" ] || return 0
  for ((i = 1; i < ${#FUNCNAME[@]} - 1; i++)); do
    calls+="; in ${FUNCNAME[$i]}, called from ${BASH_SOURCE[$((i + 1))]##*/}:${BASH_LINENO[$i]}"
  done
  printf '[e2e] FAIL: %s:%s: %s ended the script (status %s)%s\n' \
    "${BASH_SOURCE[1]##*/}" "${BASH_LINENO[0]}" "$command" "$status" "$calls" >&2
}
set -o errtrace
trap 'e2e_errexit $? "$BASH_COMMAND"' ERR

# Ends the process $1 with SIGTERM and waits for it, 10 s at most, before
# it is killed.
e2e_end_process() {
  local pid=$1 _
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
}

# Ends what the test started, the newest first, each gone before the next,
# and the X server last: a program whose server goes first ends on the
# broken connection instead of its own way.
e2e_cleanup() {
  local pid i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[$i]}
    [ "$pid" = "${E2E_X_PID:-}" ] || e2e_end_process "$pid"
  done
  [ -z "${E2E_X_PID:-}" ] || e2e_end_process "$E2E_X_PID"
  [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}

# Isolated home and XDG folders, so the test never touches the user's own.
e2e_begin() {
  E2E_TMP=$LUMETRA_E2E_TMP
  # A script this one starts makes a namespace of its own.
  unset LUMETRA_E2E_TMP
  trap e2e_cleanup EXIT
  export HOME="$E2E_TMP/home"
  [ "$(getent passwd "$(id -u)" | cut -d: -f6)" = "$HOME" ] ||
    e2e_fail "the user database does not give the test's home (is it not read from /etc/passwd?)"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_RUNTIME_DIR="$E2E_TMP/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# Waits up to $2 seconds (default 10) for the command $1 to succeed; a slow
# command (a picture read by OCR) is tried fewer times, not for longer.
e2e_wait_for() {
  local _wait_end
  _wait_end=$(($(date +%s%N) + ${2:-10} * 1000000000))
  while :; do
    if eval "$1" >/dev/null 2>&1; then return 0; fi
    [ "$(date +%s%N)" -lt "$_wait_end" ] || return 1
    sleep 0.1
  done
}

# Fails with $3 if the command $1 succeeds at any moment of the next $2
# seconds: for what must not happen, watched as long as it could take to.
# Its own names start with an underscore: the command may name the caller's.
e2e_never() {
  local _never_end
  _never_end=$(($(date +%s%N) + $2 * 1000000000))
  while [ "$(date +%s%N)" -lt "$_never_end" ]; do
    if eval "$1" >/dev/null 2>&1; then e2e_fail "$3"; fi
    sleep 0.1
  done
}

# Waits up to $2 seconds (default 10) until the window $1 is painted and
# settled: two pictures of it in a row are of one size and show more than
# one colour (a busy indicator or a caret may change what is inside). A
# loaded machine maps a window well before it paints it, and a window may
# still fit itself to its text after it first shows.
e2e_wait_painted() {
  local window=$1 limit=${2:-10} shot="$E2E_TMP/painted.miff" last="" now end
  # No window (a search that found none): import would wait for a click.
  [ -n "$window" ] || return 1
  end=$(($(date +%s%N) + limit * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    if import -window "$window" "$shot" 2>/dev/null &&
      now=$(convert "$shot" -format '%k %w %h' info: 2>/dev/null); then
      [ "${now%% *}" -gt 1 ] && [ "${now#* }" = "${last#* }" ] && return 0
      last=$now
    fi
    sleep 0.25
  done
  return 1
}

# Waits up to $2 seconds (default 10) until the frame of the window $1 has
# settled: three readings of it in a row, a fifth of a second apart, agree.
# A pane switch grows a window over several steps, and the placing that
# follows may move it.
e2e_wait_frame_settled() {
  local window=$1 limit=${2:-10} last="" now same=0 end
  end=$(($(date +%s%N) + limit * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    now=$(e2e_outer_frame "$window" 2>/dev/null) || now=""
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && return 0
    else
      same=0
      last=$now
    fi
    sleep 0.2
  done
  return 1
}

# How the page of the window $1 scrolls, as its scroll bars show in a
# screenshot kept as $E2E_TMP/$2: "sideways" when a bar runs along its
# bottom (the lower left corner is not of one colour), else "up and down"
# when one runs along its right edge (nor is the lower right corner), else
# "none". The program's pages keep a margin of their background there.
e2e_page_scrolling() {
  local shot="$E2E_TMP/$2" width height
  e2e_window_shot "$1" "$2"
  read -r width height < <(identify -format '%w %h' "$shot")
  if [ "$(convert "$shot" -crop "12x12+1+$((height - 13))" +repage -format %k info:)" -gt 1 ]; then
    echo sideways
  elif [ "$(convert "$shot" -crop "12x28+$((width - 13))+$((height - 29))" +repage -format %k info:)" -gt 1 ]; then
    echo "up and down"
  else
    echo none
  fi
}

# Starts an X server, "$@" with ":N -displayfd 3" added, on a display number
# of its own and exports DISPLAY; its pid is in E2E_X_PID, what it printed
# in $E2E_TMP/x-server.log. The number is held for this script by a lock
# under /tmp, as the one-copy guard tells copies apart by host and display:
# a server in a private network namespace does not see the others' sockets
# and would take :0 beside another script's :0, and two servers that look
# for a free number at once may both find it. The numbers from 40 on are
# left to these scripts; servers that pick the lowest free one take those
# below.
e2e_start_x_server() {
  local folder=/tmp/lumetra-e2e-displays number fd fifo answer
  mkdir -p "$folder"
  chmod 1777 "$folder" 2>/dev/null || true
  for ((number = 40; number < 1000; number++)); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    exec {fd}>>"$folder/$number.lock" || continue
    if ! flock -n "$fd"; then
      exec {fd}>&-
      continue
    fi
    fifo="$E2E_TMP/displayfd-$number"
    mkfifo "$fifo"
    "$@" ":$number" -displayfd 3 3>"$fifo" >"$E2E_TMP/x-server.log" 2>&1 &
    E2E_PIDS+=($!)
    E2E_X_PID=$!
    # A server that cannot listen there (one outside these scripts holds the
    # number) ends without an answer.
    if read -r -t 30 answer <"$fifo" && [ "$answer" = "$number" ]; then
      export DISPLAY=":$number"
      return 0
    fi
    kill "$E2E_X_PID" 2>/dev/null || true
    wait "$E2E_X_PID" 2>/dev/null || true
    kill -0 "$E2E_X_PID" 2>/dev/null && e2e_fail "the X server on :$number neither started nor ended"
    exec {fd}>&-
  done
  e2e_fail "no X server started: $(tail -5 "$E2E_TMP/x-server.log")"
}

# Starts Xvfb on a display of its own and exports DISPLAY; its pid is in
# E2E_XVFB_PID. The screen is E2E_SCREEN (default 1280x800x24).
e2e_start_xvfb() {
  e2e_start_x_server Xvfb -screen 0 "${E2E_SCREEN:-1280x800x24}" -noreset -nolisten tcp
  E2E_XVFB_PID=$E2E_X_PID
  e2e_log "Xvfb on $DISPLAY"
}

# Starts the tray host in the top right corner; arguments go to trayer.
e2e_start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 200 --height 32 "$@" \
    >"$E2E_TMP/trayer.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for "e2e_search --class trayer" 10 || e2e_fail "trayer did not start"
}

# The root window's free area as "left top width height".
e2e_work_area() {
  xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | awk -F', ' '{ print $1, $2, $3, $4 }'
}

# Starts the tray host as a 32-pixel panel along the top that the window
# manager keeps windows out of, and waits for the free area below it.
e2e_start_top_panel() {
  local width=${E2E_SCREEN%%x*} rest=${E2E_SCREEN#*x}
  local height=${rest%%x*}
  e2e_start_tray_host --SetPartialStrut true
  e2e_wait_for '[ "$(e2e_work_area)" = "0 32 '"$width $((height - 32))"'" ]' 10 ||
    e2e_fail "the panel left the free area $(e2e_work_area), not ${width}x$((height - 32)) at +0+32"
}

# The frame of window $1 on the screen as "left top right bottom", the
# window manager's decoration included.
e2e_outer_frame() {
  local X Y WIDTH HEIGHT SCREEN WINDOW top bottom
  read -r top bottom <<<"$(e2e_frame_span "$1")"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $top $((X + WIDTH)) $bottom"
}

# xdotool search with the arguments given: the windows found, an id a line.
# xdotool ends at an X error, as BadWindow when a window it looks at goes
# while it walks the tree (a closed window of the program hides at once and
# goes a little later), and then prints none it found: such a search is
# made again, up to 20 times. Finding nothing (status 1 without an error)
# is an answer.
e2e_search() {
  local errors="${E2E_TMP:-${TMPDIR:-/tmp}}/search-$BASHPID.err" found status tries
  for ((tries = 1; ; tries++)); do
    status=0
    found=$(xdotool search "$@" 2>"$errors") || status=$?
    if [ "$status" -eq 0 ] || [ "$tries" -ge 20 ] || ! grep -q '^X Error of failed request' "$errors"; then
      break
    fi
    sleep 0.05
  done
  if [ -s "$errors" ]; then cat "$errors" >&2; fi
  rm -f "$errors"
  if [ -n "$found" ]; then printf '%s\n' "$found"; fi
  return "$status"
}

# Whether the window $1 is gone. A closed window of the program hides at
# once and its X window goes a little later: a script that searches next
# waits for it, so as not to find it half gone.
e2e_window_gone() { [[ "$(xwininfo -id "$1" 2>&1)" == *"No such window"* ]]; }

# Prints the window id of the program's embedded tray icon: a window of the
# program's class that is larger than Qt's 1x1 helper windows and no larger
# than the tray (the program's own windows are).
e2e_tray_icon_window() {
  local class=$1 id geometry width height
  for id in $(e2e_search --class "$class" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
    [ -n "$geometry" ] && [ "$geometry" != "1x1" ] || continue
    width=${geometry%x*} height=${geometry#*x}
    [ "$width" -le 64 ] && [ "$height" -le 64 ] && { echo "$id"; return 0; }
  done
  return 1
}

# Prints the window id of a shown popup of the program of class $1 (the
# status menu, a menu of a window's menu bar, a popup list): a visible window
# of the program other than $2 (the tray icon, when given) that bypasses the
# window manager and is taller than a tray icon or a tooltip.
e2e_popup_window() {
  local class=$1 icon=${2:-} id geometry height
  for id in $(e2e_search --onlyvisible --class "$class" 2>/dev/null); do
    [ "$id" = "$icon" ] && continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
    height=${geometry#*x}
    [ -n "$height" ] && [ "$height" -gt 60 ] && { echo "$id"; return 0; }
  done
  return 1
}

# Waits until a popup of the program of class $1 shows and is painted: it has
# the keyboard then. Fails with $2.
e2e_popup_ready() {
  e2e_wait_for "e2e_popup_window $1" 10 || e2e_fail "$2"
  e2e_wait_painted "$(e2e_popup_window "$1")" 10 || e2e_fail "$2 (never painted)"
}

# Prints the text of the whole screen as OCR reads it; the screenshot is kept
# in $E2E_TMP/$1.
e2e_screen_text() {
  import -window root "$E2E_TMP/$1"
  tesseract "$E2E_TMP/$1" - 2>/dev/null | tr -s ' '
}

# Keeps the screenshot $E2E_TMP/$1 in the folder E2E_SHOTS, when that is set,
# as $2 (default: the same name).
e2e_keep_shot() {
  [ -n "${E2E_SHOTS:-}" ] || return 0
  mkdir -p "$E2E_SHOTS" && cp "$E2E_TMP/$1" "$E2E_SHOTS/${2:-$1}"
}

# A screenshot of the window $1 (root for the screen) in $E2E_TMP/$2.
e2e_window_shot() {
  import -window "$1" "$E2E_TMP/$2"
  e2e_keep_shot "$2"
}

# The part of the screen the window $1 covers, in $E2E_TMP/$2: what the user
# sees there, windows above it included.
e2e_screen_shot() {
  local info
  # Where the content lies on the screen, also inside a window manager's frame.
  info=$(xwininfo -id "$1")
  local x y width height
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "$E2E_TMP/$2"
  e2e_keep_shot "$2"
}

# The text of the screenshot $E2E_TMP/$1 as OCR reads it, enlarged twice;
# further arguments go to tesseract.
e2e_shot_text() {
  local name=$1; shift
  convert "$E2E_TMP/$name" -resize 200% "$E2E_TMP/large-$name"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/large-$name" - "$@" 2>/dev/null | tr -s ' '
}

# Where OCR reads the word $2 in the screenshot $E2E_TMP/$1 (its last
# place), as "x y" of its middle in the screenshot's pixels; nothing when it
# does not read. With $3 "dark", light text on a dark window is read.
e2e_word_position() {
  local shot=$1 word=$2 negate=()
  [ "${3:-}" = dark ] && negate=(-colorspace Gray -negate)
  convert "$E2E_TMP/$shot" "${negate[@]}" -resize 200% "$E2E_TMP/words-$shot"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/words-$shot" - --psm 11 tsv 2>/dev/null |
    awk -F'\t' -v word="$word" '$12 == word { x = int(($7 + $9 / 2) / 2); y = int(($8 + $10 / 2) / 2) }
      END { if (y) print x, y }'
}

# A screenshot of the window $1 in $E2E_TMP/$2 and its text, read sparse.
e2e_window_text() {
  e2e_window_shot "$1" "$2"
  e2e_shot_text "$2" --psm 11
}

# Whether the window $1 shows otherwise now than in the picture $E2E_TMP/$2.
e2e_window_changed() {
  import -window "$1" "$E2E_TMP/now-$2" 2>/dev/null && ! compare -metric AE "$E2E_TMP/$2" \
    "$E2E_TMP/now-$2" null: >/dev/null 2>&1
}

# Fails unless the page under the point $2,$3 of the window $1 (taller than
# its view) wraps inside its view, beside its vertical scroll bar: a click
# there gives it the keyboard, Right (which scrolls a read-only page
# sideways as far as any line of it runs past the view, under the bar)
# changes nothing, and Page Down scrolls it. $4 names the page.
e2e_page_wraps_inside() {
  local window=$1 what=$4 shot=wraps-inside.png
  xdotool mousemove --window "$window" "$2" "$3" click 1
  xdotool windowfocus --sync "$window"
  e2e_wait_painted "$window" || e2e_fail "$what was never painted after a click"
  import -window "$window" "$E2E_TMP/$shot"
  xdotool key --delay 50 Right Right Right
  e2e_never "e2e_window_changed $window $shot" 2 "$what scrolls sideways: a line runs under its bar"
  xdotool key Next
  e2e_wait_for "e2e_window_changed $window $shot" 10 ||
    e2e_fail "$what did not scroll down: it has no bar or did not take the keyboard"
}

# Stores the program's preferences as the plist entries given as arguments
# (a key, its value, ...), and nothing else.
e2e_store_preferences() {
  local folder="$XDG_CONFIG_HOME/preferences" entry
  mkdir -p "$folder"
  {
    cat <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
PLIST
    for entry in "$@"; do printf '\t%s\n' "$entry"; done
    printf '</dict>\n</plist>\n'
  } >"$folder/com.tesmer.lumetra.plist"
}

# Stores the preferences that the welcome window has been shown, and any
# further plist entries given as arguments, so that a test starts without it.
e2e_skip_welcome() { e2e_store_preferences '<key>ShowFirstLaunchv2</key>' '<true/>' "$@"; }

# The usual desktop of a test: Xvfb, a tray host, and preferences that skip
# the welcome window (with any further plist entries given).
e2e_start_desktop() {
  e2e_start_xvfb
  e2e_start_tray_host
  e2e_skip_welcome "$@"
}

# Makes the programs started from now on use an application font of $1
# points, as a desktop's settings give it (Qt reads KDE's for a KDE session).
e2e_use_application_font() {
  mkdir -p "$XDG_CONFIG_HOME"
  printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' "$1" >"$XDG_CONFIG_HOME/kdeglobals"
  export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
}

# Makes the programs started from now on use a dark colour scheme, as KDE's
# Breeze Dark gives it in the desktop's settings (after any font setting).
e2e_use_dark_colours() {
  mkdir -p "$XDG_CONFIG_HOME"
  cat >>"$XDG_CONFIG_HOME/kdeglobals" <<'COLOURS'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
ForegroundInactive=161,169,177
[Colors:View]
BackgroundNormal=35,38,41
BackgroundAlternate=49,54,59
ForegroundNormal=239,240,241
ForegroundInactive=161,169,177
ForegroundLink=41,128,185
ForegroundVisited=127,140,141
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=239,240,241
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
COLOURS
  export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
}

# The text OCR reads in the screenshot $E2E_TMP/$1 of a dark window: light
# text is made dark on light first, as OCR expects; text drawn dark on the
# dark background vanishes and is not read. Further arguments go to
# tesseract.
e2e_dark_shot_text() {
  local name=$1; shift
  convert "$E2E_TMP/$name" -colorspace Gray -negate -threshold 50% -resize 200% \
    "$E2E_TMP/negated-$name"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/negated-$name" - "$@" 2>/dev/null | tr -s ' '
}

# The mean lightness (0 to 100) of the screenshot $E2E_TMP/$1.
e2e_shot_lightness() {
  convert "$E2E_TMP/$1" -colorspace Gray -format '%[fx:int(100*mean)]' info:
}

# The content of the window $1 on the screen, inside any frame of the window
# manager: "x y width height".
e2e_content_of() {
  xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }'
}

# Whether the window $1's content is centred on the screen's free area,
# within 3 pixels each way.
e2e_centred() {
  local x y width height area_x area_y area_width area_height dx dy
  read -r x y width height < <(e2e_content_of "$1")
  read -r area_x area_y area_width area_height < <(
    xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d ',' | awk '{ print $1, $2, $3, $4 }')
  dx=$((2 * x + width - 2 * area_x - area_width))
  dy=$((2 * y + height - 2 * area_y - area_height))
  [ "${dx#-}" -le 6 ] && [ "${dy#-}" -le 6 ]
}

# Fails unless the window $1 lies wholly on the screen.
e2e_window_on_screen() {
  local X Y WIDTH HEIGHT SCREEN WINDOW screen_width screen_height
  eval "$(xdotool getwindowgeometry --shell "$1")"
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_width" ] &&
    [ $((Y + HEIGHT)) -le "$screen_height" ] ||
    e2e_fail "window $1 at ${WIDTH}x${HEIGHT}+$X+$Y is not inside the ${screen_width}x$screen_height screen"
}

# Starts a program in the background, its output kept for failure reports,
# with every signal at its default as a desktop session starts it, however
# this script was started (nohup ignores SIGHUP, which the program then
# keeps ignored; a background job SIGINT). E2E_LAUNCHER_SIGNALS, when set,
# holds env's options for what a launcher leaves changed after that
# (--ignore-signal=CHLD --block-signal=TERM).
e2e_start_program() {
  local log=$1; shift
  # shellcheck disable=SC2086 # one option a word
  env --default-signal ${E2E_LAUNCHER_SIGNALS:-} "$@" >"$log" 2>&1 &
  E2E_PIDS+=($!)
  E2E_LAST_PID=$!
}

# Starts the program (with any further arguments) and waits for its tray
# icon, whose window id goes to E2E_ICON; the icon's window has the
# executable's name as its class.
e2e_start_in_tray() {
  local log=$1 program=$2 class
  shift 2
  class=$(basename "$program")
  e2e_start_program "$log" "$program" "$@"
  e2e_wait_for "e2e_tray_icon_window $class" 20 || e2e_fail "no tray icon: $(tail -5 "$log")"
  E2E_ICON=$(e2e_tray_icon_window "$class")
  E2E_CLASS=$class
}

# Prints the id of a visible window of the program whose title begins with $1.
e2e_window_titled() {
  local w
  for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1"* ]] && { echo "$w"; return 0; }
  done
  return 1
}

# The shown windows of the program at least $1 pixels wide, other than its
# tray icon and those whose titles match the pattern $2 when given, an id a
# line; fails when none is.
e2e_windows_wider_than() {
  local id width found=1
  for id in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    [ "$id" = "${E2E_ICON:-}" ] && continue
    [ -n "${2:-}" ] && [[ "$(xdotool getwindowname "$id" 2>/dev/null)" =~ $2 ]] && continue
    # One that went since the search is not shown.
    width=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p') || continue
    [ -n "$width" ] && [ "$width" -ge "$1" ] && { echo "$id"; found=0; }
  done
  return $found
}

# A shown window of the program other than its tray icon and Qt's small
# helper windows, nor one whose title matches the pattern $1 when given: the
# box a menu item or a button opened.
e2e_box_window() { e2e_windows_wider_than 200 "${1:-}" | head -1 | grep .; }

# The shown menus of the program started by e2e_start_in_tray, a line each:
# "x y width height id".
e2e_shown_menus() {
  local id geometry X Y WIDTH HEIGHT SCREEN WINDOW
  for id in $(e2e_search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$E2E_ICON" ] && continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
    eval "$geometry"
    [ "$HEIGHT" -gt 40 ] && echo "$X $Y $WIDTH $HEIGHT $id"
  done
  return 0
}
# Whether at least $1 of its menus are shown: a submenu opened from the
# keyboard takes what is typed only once it shows.
e2e_menus_open() { [ "$(e2e_shown_menus | wc -l)" -ge "$1" ]; }

# The menu of the program started by e2e_start_in_tray, while it is shown.
e2e_shown_menu() { e2e_popup_window "$E2E_CLASS" "$E2E_ICON"; }
e2e_no_menu() { ! e2e_shown_menu >/dev/null; }

# Opens the Debug Log from the tray icon's menu (Help and Support, Debug
# Log…), wide enough for whole lines, and prints its newest lines as OCR
# reads them (screenshot $E2E_TMP/$1), then closes it again.
e2e_debug_log_text() {
  local window
  xdotool mousemove --window "$E2E_ICON" 5 5 click 1
  e2e_menu_ready "the menu did not open for the debug log"
  # Help and Support is third from the bottom, Debug Log… its last item.
  xdotool key --delay 120 Up Up Up Right Up Return
  e2e_wait_for "e2e_search --onlyvisible --name '^Debug Log\$' >/dev/null" 10 ||
    e2e_fail "the debug log did not open"
  window=$(e2e_search --onlyvisible --name '^Debug Log$' | head -1)
  xdotool windowsize --sync "$window" 1000 400
  e2e_wait_painted "$window" || e2e_fail "the debug log was never painted"
  e2e_window_text "$window" "$1"
  xdotool windowfocus --sync "$window" key ctrl+w
  e2e_wait_for "e2e_window_gone $window" 10 || e2e_fail "the debug log did not close"
}

# Waits until that menu shows and is painted: it has the keyboard then, so
# keys sent next reach it. A menu bypasses the window manager, which tells
# it from the program's other windows.
e2e_menu_ready() {
  e2e_wait_for "e2e_popup_window $E2E_CLASS" 10 || e2e_fail "${1:-a click opened no menu}"
  e2e_wait_painted "$(e2e_popup_window "$E2E_CLASS")" 10 || e2e_fail "the menu was never painted"
}

# With a window manager (openbox; exit 77 without it) and the tray host,
# starts the program at its first launch and waits until its welcome window
# is the active one; the window id goes to E2E_WELCOME.
e2e_start_to_welcome_window() {
  local program=$1
  e2e_begin
  e2e_start_xvfb
  e2e_start_window_manager
  e2e_start_tray_host
  e2e_start_program "$E2E_TMP/lumetra.log" "$program"
  e2e_wait_for e2e_welcome_shown 20 || e2e_fail "no welcome window: $(tail -5 "$E2E_TMP/lumetra.log")"
  E2E_WELCOME=$(e2e_welcome_shown | head -1)
  e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $E2E_WELCOME ]" 10 ||
    xdotool windowactivate --sync "$E2E_WELCOME"
}
e2e_welcome_shown() { e2e_search --onlyvisible --name '^Welcome to Lumetra$'; }

# Starts openbox (exit 77 without it) and waits until it manages the screen.
# openbox names itself on the screen before its event loop runs, and what it
# read from the server until then waits for the next event: a window mapped
# in between stays unmapped (and a program's first box unseen) while nothing
# else happens. So it is asked to change the number of desktops, and back,
# until it has: from then on it answers as it goes.
e2e_start_window_manager() {
  command -v openbox >/dev/null || { e2e_log "openbox is not installed"; exit 77; }
  openbox >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window" 10 || e2e_fail "openbox did not start"
  local desktops
  e2e_wait_for "desktops=\$(e2e_desktop_count) && [ -n \"\$desktops\" ]" 10 ||
    e2e_fail "openbox gives no number of desktops"
  e2e_wait_for "e2e_desktops_become $((desktops + 1))" 20 &&
    e2e_wait_for "e2e_desktops_become $desktops" 20 || e2e_fail "openbox does not answer"
}
e2e_desktop_count() { xprop -root _NET_NUMBER_OF_DESKTOPS | sed -n 's/.*= //p'; }
# Asks the window manager for $1 desktops; true once it has them.
e2e_desktops_become() {
  xdotool set_num_desktops "$1"
  e2e_wait_for "[ \"\$(e2e_desktop_count)\" = $1 ]" 1
}

# What the window manager lets the user do with the window $1 (its allowed
# actions, as MAXIMIZE_HORZ, CLOSE ...), one a line.
e2e_allowed_actions() {
  xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -o '_NET_WM_ACTION_[A-Z_]*' | sed 's/_NET_WM_ACTION_//'
}

# The frame of the window $1 on the screen: "top bottom" in pixels, the
# window manager's decoration included.
e2e_frame_span() {
  local info y height extents top bottom
  # xdotool counts a reparented window's frame into its position: xwininfo
  # gives the content's place on the screen.
  info=$(xwininfo -id "$1")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] || extents=0,0,0,0
  IFS=, read -r _ _ top bottom <<<"$extents"
  echo "$((y - top)) $((y + height + bottom))"
}

# The welcome window is a dialog without a menu bar: Ctrl+, there opens the
# settings window, whose menu bar the menus are chosen from. Its id goes to
# E2E_SETTINGS.
e2e_open_settings_from_welcome() {
  xdotool windowfocus --sync "$E2E_WELCOME" key ctrl+comma
  e2e_wait_for "e2e_search --onlyvisible --name '^General$'" 10 || e2e_fail "Ctrl+, opened no settings window"
  E2E_SETTINGS=$(e2e_search --onlyvisible --name '^General$' | head -1)
  e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $E2E_SETTINGS ]" 10 ||
    xdotool windowactivate --sync "$E2E_SETTINGS"
}

# Whether the window $1 shows a menu bar: its top strip reads File and Edit.
e2e_has_menu_bar() {
  import -window "$1" -crop 400x28+0+0 +repage -resize 300% "$E2E_TMP/menu-strip.png"
  local text
  text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/menu-strip.png" - --psm 7 2>/dev/null)
  grep -q File <<<"$text" && grep -q Edit <<<"$text"
}
