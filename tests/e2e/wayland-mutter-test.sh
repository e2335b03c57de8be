#!/usr/bin/env bash
# A look-up under headless mutter, GNOME's compositor, which has neither the
# shortcut portal (before GNOME 48) nor data control: the program offers to
# add a GNOME custom shortcut that runs "kotobane --get-text" and adds it
# beside the user's own once they agree; the command reads the text selected
# in FeatherPad through the popup's focus and leaves the clipboard as it was.
# The next start finds the shortcut and asks nothing.
#   wayland-mutter-test.sh KOTOBANE
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wayland.sh"
kotobane=$1
for tool in mutter featherpad wl-copy gsettings /usr/libexec/dconf-service; do
  command -v "$tool" >/dev/null || { echo "wayland-mutter: skipped ($tool is not installed)"; exit 77; }
done
keys=org.gnome.settings-daemon.plugins.media-keys
gsettings list-schemas 2>/dev/null | grep -qx "$keys" || { echo "wayland-mutter: skipped (no $keys)"; exit 77; }
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "wayland-mutter: skipped (no python3-dbus)"; exit 77; }
wl_start_mutter || exit 1

# A shortcut of the user's own, which must stay.
dir=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings
gsettings set "$keys.custom-keybinding:$dir/custom0/" command 'gedit'
gsettings set "$keys" custom-keybindings "['$dir/custom0/']"

wl_start_program
notice=$(e2e_wait_line "$e2e_tmp/kotobane.log" "^kotobane: This desktop does not let programs set a global shortcut" 150)
e2e_check "told there is no shortcut portal" 1 "$([ -n "$notice" ] && echo 1)"
e2e_check "offers a GNOME shortcut" 1 \
  "$(e2e_wait_line "$e2e_tmp/kotobane.log" 'kotobane.shortcut: asking to add' 100 | grep -c .)"
# Alt+Y answers the question once its box has the focus, which takes a moment.
for try in 1 2 3; do
  wl_mutter_keys 56+21
  e2e_wait_line "$e2e_tmp/kotobane.log" 'kotobane.shortcut: added a custom shortcut' 20 >/dev/null && break
done
e2e_check "the shortcut added" 1 "$(grep -c 'kotobane.shortcut: added a custom shortcut' "$e2e_tmp/kotobane.log")"
e2e_check "listed after the user's" "['$dir/custom0/', '$dir/kotobane0/']" "$(gsettings get "$keys" custom-keybindings)"
e2e_check "the command" "'$(readlink -f "$kotobane") --get-text'" \
  "$(gsettings get "$keys.custom-keybinding:$dir/kotobane0/" command)"
e2e_check "the key" "'<Control>F12'" "$(gsettings get "$keys.custom-keybinding:$dir/kotobane0/" binding)"
# Return closes the box that said so.
sleep 0.5
wl_mutter_keys 28

# The editor's keyboard-enter event tells that it has the focus.
WAYLAND_DEBUG=client wl_open_editor
e2e_check "the editor has the focus" 1 \
  "$(e2e_wait_line "$e2e_tmp/featherpad.log" 'wl_keyboard@[0-9]*\.enter(' 150 | grep -c .)"
# Ctrl+Home, Shift+End: Qt editors take PRIMARY for a selection made by moving.
wl_mutter_keys 29+102 42+107
wl_check_lookup
e2e_check "read by the focused popup" 1 \
  "$(grep -c 'kotobane.selection: focused: true primary: true selection: 7 characters' "$e2e_tmp/kotobane.log")"
wl_check_end

QT_LOGGING_RULES='kotobane.*=true' "$kotobane" --profile-dir "$profile" >"$e2e_tmp/again.log" 2>&1 &
program=$!
e2e_pids+=("$program")
e2e_check "the shortcut found at the next start" 1 \
  "$(e2e_wait_line "$e2e_tmp/again.log" "kotobane.shortcut: the custom shortcut $dir/kotobane0/ runs" 150 | grep -c .)"
e2e_check "not asked again" 0 "$(grep -c 'asking to add' "$e2e_tmp/again.log")"
timeout 20 "$kotobane" --exit
e2e_check "--exit again" 0 $?
e2e_wait_exit "$program"
[ "$checks_failed" -eq 0 ] || { cat "$e2e_tmp/kotobane.log" "$e2e_tmp/again.log"; tail -n 20 "$e2e_tmp/mutter.log"; }
e2e_finish "wayland-mutter"
