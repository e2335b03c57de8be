#!/usr/bin/env bash
# The tray icon of a Wayland client whose notification area comes after it,
# under headless KWin: started with none, the program says so once and keeps
# working; a watcher that appears then gets the icon (its name, tip and
# pixmaps, the program icon's own), again when the watcher comes back; a
# click on it looks up the selection, a right click opens the menu.
#   wayland-tray-test.sh KOTOBANE
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wayland.sh"
kotobane=$1
for tool in kwin_wayland dbus-daemon wl-copy compare; do
  command -v "$tool" >/dev/null || { echo "wayland-tray: skipped ($tool is not installed)"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "wayland-tray: skipped (no python3-dbus)"; exit 77; }
wl_start_kwin || exit 1

# What the click looks up: nothing is selected, so the clipboard's text.
wl-copy --foreground '東京' &
e2e_pids+=($!)

profile=$e2e_tmp/profile
e2e_quiet_profile "$profile"
log=$e2e_tmp/kotobane.log
QT_LOGGING_RULES='kotobane.tray=true' "$kotobane" --profile-dir "$profile" >"$log" 2>&1 &
program=$!
e2e_pids+=("$program")
notice='This desktop has no notification area'
e2e_wait_line "$log" "$notice" 150 >/dev/null
e2e_check "told there is no notification area" 1 "$(grep -c "$notice" "$log")"

start_watcher() {
  /usr/bin/python3 "$here/sni_watcher.py" "$e2e_tmp" "$@" >>"$e2e_tmp/watcher.log" 2>&1 &
  watcher=$!
  e2e_pids+=("$watcher")
}
start_watcher
e2e_wait_line "$e2e_tmp/watcher.log" '^IconPixmap=' 100 >/dev/null
e2e_check "registered under its own name" "registered org.kde.StatusNotifierItem-$program-1 /StatusNotifierItem" \
  "$(grep '^registered' "$e2e_tmp/watcher.log")"
for row in Category=ApplicationStatus Id=kotobane Title=Kotobane Status=Active IconName= ItemIsMenu=0 \
  Menu=/NO_DBUSMENU 'ToolTip=Get Reading' 'IconPixmap=16x16 22x22 32x32 48x48'; do
  e2e_check "${row%%=*}" 1 "$(grep -cxF "$row" "$e2e_tmp/watcher.log")"
done
# The light palette's icon is the program icon, which the theme's PNGs are
# rendered from; a byte-order slip changes every pixel, premultiplied
# colours the edges.
for size in 22 32; do
  differing=$(compare -metric AE -fuzz 2% "$e2e_tmp/icon-$size.pam" \
    "$here/../../resources/hicolor/${size}x$size/apps/io.github.kotobane.Kotobane.png" null: 2>&1)
  e2e_check "the $size-pixel icon is the program's" 0 "$differing"
done

# A watcher that restarts (a panel's crash) gets the item again; the click
# is a left click's look-up.
kill "$watcher"
wait "$watcher" 2>/dev/null
start_watcher --activate
e2e_wait_line "$e2e_tmp/watcher.log" '^activated' 100 >/dev/null
e2e_check "registered again" 2 "$(grep -c '^registered' "$e2e_tmp/watcher.log")"
history_text() { iconv -f UTF-16LE -t UTF-8 "$profile/Kotobane.txt" 2>/dev/null; }
for i in $(seq 50); do [ -s "$profile/Kotobane.txt" ] && break; sleep 0.1; done
e2e_check "the click's look-up" "東京	とうきょう" "$(history_text | cut -f1,2)"
e2e_check "the popup shown" 1 "$(wl_windows | grep -c 'IME reading')"
e2e_check "no second notice" 1 "$(grep -c "$notice" "$log")"
# A right click asks for the program's own menu, an untitled window.
dbus-send --session --type=method_call --dest="org.kde.StatusNotifierItem-$program-1" /StatusNotifierItem \
  org.kde.StatusNotifierItem.ContextMenu int32:0 int32:0
for i in $(seq 30); do wl_windows | grep -qx '\*kotobane' && break; sleep 0.1; done
e2e_check "ContextMenu opens the menu" 1 "$(wl_windows | grep -cx '\*kotobane')"

timeout 20 "$kotobane" --exit
e2e_check "--exit" 0 $?
e2e_wait_exit "$program"
e2e_check "exit status" 0 $?
[ "$checks_failed" -eq 0 ] || { cat "$log" "$e2e_tmp/watcher.log"; }
e2e_finish "wayland-tray"
