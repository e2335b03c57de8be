#!/usr/bin/env bash
# A look-up under headless sway, a desktop without the shortcut portal: the
# user is told once how to bind "kotobane --get-text", the command reads the
# text selected in FeatherPad through data control, also when the popup is
# not given the focus, and the clipboard stays as it was.
#   wayland-sway-test.sh KOTOBANE
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wayland.sh"
kotobane=$1
for tool in sway wtype featherpad wl-copy setpriv; do
  command -v "$tool" >/dev/null || { echo "wayland-sway: skipped ($tool is not installed)"; exit 77; }
done
wl_start_sway || exit 1

wl_start_program
notice=$(e2e_wait_line "$e2e_tmp/kotobane.log" "^kotobane: This desktop does not let programs set a global shortcut" 150)
e2e_check "told there is no shortcut portal" 1 "$([ -n "$notice" ] && echo 1)"
e2e_check "names the command to bind" 1 "$(grep -c 'that runs:  kotobane --get-text$' "$e2e_tmp/kotobane.log")"

wl_open_editor
for i in $(seq 100); do
  wl_sway_focused | grep -q 'note\.txt' && break
  sleep 0.1
done
e2e_check "the editor has the focus" 1 "$(wl_sway_focused | grep -c 'note\.txt')"
# sway takes virtual-keyboard input only after a moment (-s 300).
wtype -s 300 -M ctrl -k Home -m ctrl -M shift -k End -m shift
wl_check_lookup
e2e_check "the popup in front" 'IME reading' "$(wl_sway_focused)"
e2e_check "read through data control" 1 "$(grep -c 'kotobane.selection: data control: primary 7 characters' \
  "$e2e_tmp/kotobane.log")"

# The popup put away, and mapped again without the focus (as a compositor
# may): the editor keeps it, and the look-up still reads the selection, set
# this time by another program (FeatherPad under wtype keeps its first
# selection as PRIMARY).
swaymsg '[title="^IME reading$"] kill' >/dev/null
swaymsg '[title="note\.txt"] focus' >/dev/null
for i in $(seq 50); do wl_sway_windows | grep -q '^\*.*note\.txt' && break; sleep 0.1; done
swaymsg 'no_focus [app_id="io.github.kotobane.Kotobane"]' >/dev/null
wl-copy --foreground --primary '日本語' &
e2e_pids+=($!)
for i in $(seq 50); do [ "$(timeout 5 wl-paste --primary -n)" = '日本語' ] && break; sleep 0.1; done
timeout 20 "$kotobane" --get-text
history_text() { iconv -f UTF-16LE -t UTF-8 "$profile/Kotobane.txt" 2>/dev/null; }
for i in $(seq 50); do [ "$(history_text | wc -l)" -ge 2 ] && break; sleep 0.1; done
e2e_check "history line without the focus" "日本語	にほんご" "$(history_text | sed -n 2p | cut -f1,2)"
e2e_check "the editor kept the focus" 1 "$(wl_sway_windows | grep -c '^\*.*note\.txt')"
e2e_check "the popup shown beside it" 1 "$(wl_sway_windows | grep -cx 'IME reading')"
wl_check_end
[ "$checks_failed" -eq 0 ] || { cat "$e2e_tmp/kotobane.log"; tail -n 20 "$e2e_tmp/sway.log"; }
e2e_finish "wayland-sway"
