# Sourced by the Wayland tests: a private headless KWin session (its own
# D-Bus session bus, D-Bus-activated portals, runtime, config and data
# folders) that desktop.sh's clean-up stops with everything else.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/desktop.sh"
unset DISPLAY QT_QPA_PLATFORM
# Qt's Wayland decoration plugin, loaded with the first window and unloaded
# at the exit, leaves an allocation LeakSanitizer can only report as of an
# unknown module; the sanitizer build's tests go without it.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export QT_WAYLAND_DISABLE_WINDOWDECORATION=1
fi

# Starts a session bus of our own, its address and process id kept in
# folder $1, and exports its address.
wl_start_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$1/bus.address" 4>"$1/bus.pid" || return 1
  # The bus goes last: the portals and services it started end with it.
  e2e_pids=("$(cat "$1/bus.pid")" "${e2e_pids[@]}")
  DBUS_SESSION_BUS_ADDRESS=$(cat "$1/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# Starts kwin_wayland --virtual on 1280x800 and exports what its clients need.
wl_start_kwin() {
  local base=$e2e_tmp/kwin
  mkdir -p -m 700 "$base/run"
  mkdir -p "$base/config" "$base/cache" "$base/share" "$base/home" "$base/bin"
  export HOME=$base/home XDG_RUNTIME_DIR=$base/run XDG_CONFIG_HOME=$base/config XDG_CACHE_HOME=$base/cache
  export XDG_DATA_HOME=$base/share XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
  wl_start_bus "$base" || return 1
  # KWin lets a program take screenshots when its desktop file says so.
  mkdir -p "$base/share/applications"
  printf '[Desktop Entry]\nType=Application\nName=e2e shots\nExec=%s\nX-KDE-DBUS-Restricted-Interfaces=%s\n' \
    "$(readlink -f /usr/bin/python3)" org.kde.KWin.ScreenShot2 >"$base/share/applications/e2e-shots.desktop"
  # A copy: the installed binary's file capability is more than a container
  # may grant. KWin's own platform plugin wants the name kept.
  cp /usr/bin/kwin_wayland "$base/bin/kwin_wayland"
  # Trust every client with fake input: the tests' keyboard.
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$base/bin/kwin_wayland" --virtual --no-lockscreen --socket wl-e2e \
    --width 1280 --height 800 >"$e2e_tmp/kwin.log" 2>&1 &
  e2e_pids+=($!)
  local i
  for i in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/wl-e2e" ] && qdbus6 org.kde.KWin /KWin >/dev/null 2>&1 && break
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/wl-e2e" ] || { echo "kwin_wayland did not start" >&2; cat "$e2e_tmp/kwin.log" >&2; return 1; }
  export WAYLAND_DISPLAY=wl-e2e
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR XDG_CONFIG_HOME \
    XDG_CACHE_HOME XDG_DATA_HOME HOME QT_QPA_PLATFORM=wayland
}

# The document portal, started by the others, mounts a FUSE file system in
# the runtime folder and leaves it when the bus goes; its own process
# may still be ending.
e2e_teardown() {
  local doc=${XDG_RUNTIME_DIR:-}/doc i
  [ -n "${XDG_RUNTIME_DIR:-}" ] || return 0
  for i in $(seq 20); do
    mountpoint -q "$doc" || return 0
    sleep 0.1
  done
  fusermount3 -u -z "$doc" 2>/dev/null || fusermount -u -z "$doc" 2>/dev/null || umount -l "$doc" 2>/dev/null
}

qdbus6() { /usr/lib/qt6/bin/qdbus "$@"; }

# Runs a KWin script ($1, JavaScript) and prints what it print()ed.
wl_kwin_script() {
  local file=$e2e_tmp/script-$RANDOM.js marker=done-$RANDOM id
  printf '%s\nprint("%s");\n' "$1" "$marker" >"$file"
  id=$(qdbus6 org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript "$file" "e2e$RANDOM") || return 1
  qdbus6 org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null
  local i
  for i in $(seq 40); do
    grep -q "js: $marker" "$e2e_tmp/kwin.log" && break
    sleep 0.05
  done
  # Lines of this run only: those after the previous marker.
  awk -v m="js: $marker" '$0 == m { exit } /^js: done-/ { buf = ""; next }
    /^js: / { buf = buf substr($0, 5) "\n" } END { printf "%s", buf }' "$e2e_tmp/kwin.log"
}

# The captions of the windows KWin manages, one per line, the active one
# marked with a star.
wl_windows() {
  wl_kwin_script 'for (const c of workspace.clientList()) print((c == workspace.activeClient ? "*" : "") + c.caption);'
}

# Where KWin shows the window with caption $1 ("x,y"), and whether it lies
# above the one with caption $2 ("above" or "below").
wl_kwin_place() {
  wl_kwin_script "let a, b; for (const c of workspace.clientList()) {
    if (c.caption.indexOf('$1') >= 0) a = c; if (c.caption.indexOf('$2') >= 0) b = c; }
    print(a.frameGeometry.x + ',' + a.frameGeometry.y + ' ' + (a.stackingOrder > b.stackingOrder ? 'above' : 'below'));"
}

# Gives the focus to the window with caption $1, as a click would.
wl_kwin_activate() {
  wl_kwin_script "for (const c of workspace.clientList()) if (c.caption.indexOf('$1') >= 0) workspace.activeClient = c;" >/dev/null
}

# A screenshot of KWin's workspace as $shots/$1.png, when the test was given
# a folder for them.
wl_kwin_shot() {
  [ -n "${shots:-}" ] || return 0
  # KWin reads the desktop files at its first request, which it may refuse.
  local i
  for i in 1 2 3; do
    /usr/bin/python3 "$here/kwin_shot.py" "$shots/$1.png" 2>/dev/null && return 0
    sleep 0.5
  done
  echo "no screenshot from KWin" >&2
}

# Starts headless sway on 1280x800 (as nobody: sway refuses to run as root)
# with our own runtime folder and session bus beside it, and exports what
# its clients need. No portal backend serves sway here, as with
# xdg-desktop-portal-wlr: there is no GlobalShortcuts.
wl_start_sway() {
  local base=$e2e_tmp/sway
  mkdir -p -m 700 "$base/sway-run" "$base/run"
  mkdir -p "$base/config" "$base/home"
  chown 65534:65534 "$base/sway-run"
  # nobody must pass through to its own folder, and read the configuration.
  chmod 711 "$e2e_tmp" "$base"
  printf 'output * resolution 1280x800 bg #204060 solid_color\n%s\n' "${WL_SWAY_CONFIG:-}" >"$base/sway.conf"
  chmod 644 "$base/sway.conf"
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$base/sway-run" \
    XDG_RUNTIME_DIR="$base/sway-run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$base/sway.conf" >"$e2e_tmp/sway.log" 2>&1 &
  e2e_pids+=($!)
  local i socket=""
  for i in $(seq 100); do
    socket=$(find "$base/sway-run" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
    [ -n "$socket" ] && break
    sleep 0.05
  done
  [ -n "$socket" ] || { echo "sway did not start" >&2; cat "$e2e_tmp/sway.log" >&2; return 1; }
  export WAYLAND_DISPLAY=$socket
  SWAYSOCK=$(find "$base/sway-run" -maxdepth 1 -name 'sway-ipc.*' -type s | head -n 1)
  export SWAYSOCK HOME=$base/home XDG_RUNTIME_DIR=$base/run XDG_CONFIG_HOME=$base/config
  export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
  wl_start_bus "$base" || return 1
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR HOME
}

# The name of the focused window in sway, "" for none.
wl_sway_focused() {
  swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("focused"):
        return node.get("name") or ""
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = walk(child)
        if found is not None:
            return found
    return None
print(walk(json.load(sys.stdin)) or "")' 2>/dev/null
}

# Starts headless mutter on 1280x800 as GNOME runs it, with its own bus,
# runtime and settings folders, and a keyboard for wl_mutter_keys: mutter
# gives no window the keyboard focus, and so no selection, while it has no
# keyboard.
wl_start_mutter() {
  local base=$e2e_tmp/mutter
  mkdir -p -m 700 "$base/run"
  mkdir -p "$base/config" "$base/cache" "$base/share" "$base/home"
  # Before the bus: dconf, which it starts, keeps the settings in the home
  # of the bus's environment.
  export HOME=$base/home XDG_RUNTIME_DIR=$base/run XDG_CONFIG_HOME=$base/config XDG_CACHE_HOME=$base/cache
  export XDG_DATA_HOME=$base/share XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
  wl_start_bus "$base" || return 1
  mutter --wayland --headless --no-x11 --virtual-monitor 1280x800 --wayland-display wl-e2e --sm-disable \
    >"$e2e_tmp/mutter.log" 2>&1 &
  e2e_pids+=($!)
  local i
  for i in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/wl-e2e" ] && dbus-send --session --print-reply --dest=org.gnome.Mutter.RemoteDesktop \
      /org/gnome/Mutter/RemoteDesktop org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/wl-e2e" ] || { echo "mutter did not start" >&2; cat "$e2e_tmp/mutter.log" >&2; return 1; }
  export WAYLAND_DISPLAY=wl-e2e
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR XDG_CONFIG_HOME \
    XDG_CACHE_HOME XDG_DATA_HOME HOME
  mkfifo "$base/keys"
  /usr/bin/python3 "$here/mutter_keys.py" <"$base/keys" >"$e2e_tmp/keys.log" 2>&1 &
  e2e_pids+=($!)
  exec {wl_keys_fd}>"$base/keys"
  e2e_wait_line "$e2e_tmp/keys.log" '^ready$' 100 >/dev/null || { cat "$e2e_tmp/keys.log" >&2; return 1; }
  # mutter adds the keyboard with its first key, not with the session.
  wl_mutter_keys 42
}

# Presses chords of evdev key codes ("29+102 42+107": Ctrl+Home, Shift+End)
# into mutter and waits until they are sent.
wl_mutter_keys() {
  local sent
  sent=$(grep -c '^sent ' "$e2e_tmp/keys.log")
  printf '%s\n' "$*" >&"$wl_keys_fd"
  local i
  for i in $(seq 50); do
    [ "$(grep -c '^sent ' "$e2e_tmp/keys.log")" -gt "$sent" ] && return 0
    sleep 0.1
  done
  echo "keys not sent: $*" >&2
  cat "$e2e_tmp/keys.log" >&2
  return 1
}

# The user's clipboard ('copied before', served by wl-copy for the rest of
# the test) and the program started on a quiet profile in $profile, logging
# to $e2e_tmp/kotobane.log; sets $program.
wl_start_program() {
  wl-copy --foreground 'copied before' &
  e2e_pids+=($!)
  profile=$e2e_tmp/profile
  e2e_quiet_profile "$profile"
  QT_LOGGING_RULES='kotobane.*=true' "$kotobane" --profile-dir "$profile" >"$e2e_tmp/kotobane.log" 2>&1 &
  program=$!
  e2e_pids+=("$program")
}

# Opens FeatherPad as a Wayland client on a file holding 東京特許許可局.
wl_open_editor() {
  printf '%s' '東京特許許可局' >"$e2e_tmp/note.txt"
  QT_QPA_PLATFORM=wayland featherpad --standalone "$e2e_tmp/note.txt" >"$e2e_tmp/featherpad.log" 2>&1 &
  e2e_pids+=($!)
}

# "kotobane --get-text" once the editor's line is selected: its reading
# recorded.
wl_check_lookup() {
  timeout 20 "$kotobane" --get-text
  e2e_check "--get-text" 0 $?
  local i
  for i in $(seq 50); do [ -s "$profile/Kotobane.txt" ] && break; sleep 0.1; done
  e2e_check "history line" "東京特許許可局	とうきょうとっきょきょかきょく" \
    "$(iconv -f UTF-16LE -t UTF-8 "$profile/Kotobane.txt" 2>/dev/null | cut -f1,2)"
}

# The user's clipboard as it was, and "kotobane --exit" ends the program
# with status 0.
wl_check_end() {
  e2e_check "the clipboard as it was" 'copied before' "$(timeout 5 wl-paste -n)"
  timeout 20 "$kotobane" --exit
  e2e_check "--exit" 0 $?
  e2e_wait_exit "$program"
  e2e_check "exit status" 0 $?
}

# The names of the windows sway shows, one per line, the focused one marked
# with a star (wl_windows' form).
wl_sway_windows() {
  swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("pid") and node.get("visible"):
        print(("*" if node.get("focused") else "") + (node.get("name") or ""))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' 2>/dev/null
}
