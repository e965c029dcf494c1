#!/usr/bin/env bash
# The resident program on a real X server with a window manager and a tray host: timed
# changes in turbo mode, a click on the tray icon, its menu, a second start that raises
# the bar, and the saving end on "quit" and on SIGTERM.
#   resident_session.sh PROGRAM_DIR
source "$(dirname "$0")/desktop_session.sh"
start_desktop
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
  --transparent false >/dev/null 2>&1 & pids+=($!)
sleep 1

ctl() { "$bin/muraltoctl" "$@"; }
ctl buffer add "$bin/Samples" >/dev/null || fail "registering the samples"
root_pixmap() { xprop -root _XROOTPMAP_ID 2>/dev/null | awk '{print $NF}'; }
# Waits until the root window's wallpaper differs from $1 (at most $2 seconds).
wait_change() {
  local before=$1 deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    local now; now=$(root_pixmap)
    [ -n "$now" ] && [ "$now" != "$before" ] && { echo "$now"; return 0; }
    sleep 0.2
  done
  return 1
}
bar_visible() { xdotool search --onlyvisible --name '^Muralto Version' >/dev/null 2>&1; }
last_change() { ctl settings get LastChangeTime; }

# 1. Turbo mode with a period of one tick: a change every three seconds.
ctl settings set SystemBools 30,00,00,00 && ctl settings set Minute 1 || fail "settings"
before=$(last_change)
"$bin/muralto" >"$work/muralto.log" 2>&1 & program=$!; pids+=($program)
first=$(wait_change "" 15) || fail "no timed change"
wait_change "$first" 10 >/dev/null || fail "no second timed change"
"$bin/muraltoctl" quit || fail "quit was not taken"
for _ in $(seq 50); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
kill -0 $program 2>/dev/null && fail "the program did not end on quit"
wait $program || fail "the program ended with a failure status"
[ "$(last_change)" != "$before" ] || fail "the changes were not saved"

# 2. Timer off: a tray click changes, the right button opens the menu, a second start
#    raises the bar, SIGTERM saves and ends.
ctl settings set SystemBools 00,00,00,00 || fail "settings"
"$bin/muralto" >"$work/muralto.log" 2>&1 & program=$!; pids+=($program)
icon=""
for _ in $(seq 50); do
  icon=$(xdotool search --classname 'muralto' 2>/dev/null | while read -r w; do
    geometry=$(xdotool getwindowgeometry "$w" 2>/dev/null)
    case $geometry in *"Position: "*) ;; esac
    size=$(echo "$geometry" | awk '/Geometry/ {print $2}')
    pos=$(echo "$geometry" | awk '/Position/ {print $2}')
    # The tray icon: a small window docked at the bottom right by the tray host.
    w_=${size%x*}; x=${pos%,*}; y=${pos#*,}; y=${y%% *}
    [ "${w_:-0}" -le 40 ] && [ "${y:-0}" -gt 700 ] && echo "$x $y $w_" && break
  done)
  [ -n "$icon" ] && break
  sleep 0.2
done
[ -n "$icon" ] || fail "no tray icon"
bar_visible && fail "the bar shows although a tray exists"
read -r x y size <<<"$icon"
cx=$((x + size / 2)) cy=$((y + size / 2))
now=$(root_pixmap)
xdotool mousemove $cx $cy click 1
wait_change "$now" 5 >/dev/null || fail "a tray click did not change the wallpaper"
xdotool mousemove $cx $cy click 3
sleep 1
menu=$(xdotool search --onlyvisible --classname 'muralto' 2>/dev/null | while read -r w; do
  xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, s, "x"); if (s[2] > 150) print "menu"}'
done)
[ -n "$menu" ] || fail "the right button opened no menu"
xdotool key Escape
"$bin/muralto" >/dev/null 2>&1 || fail "the second start failed"
for _ in $(seq 20); do bar_visible && break; sleep 0.2; done
bar_visible || fail "the second start did not raise the bar"
kill -0 $program 2>/dev/null || fail "the first instance is gone"
before=$(last_change)
now=$(root_pixmap)
xdotool mousemove $cx $cy click 1
wait_change "$now" 5 >/dev/null || fail "the second tray click did not change the wallpaper"
kill -TERM $program
for _ in $(seq 20); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
kill -0 $program 2>/dev/null && fail "SIGTERM did not end the program within two seconds"
wait $program
[ "$(last_change)" != "$before" ] || fail "the change before SIGTERM was not saved"
[ "$(ctl settings get SystemBools)" = "00,04,00,00" ] || fail "the shown bar was not remembered: $(ctl settings get SystemBools)"
echo "1 passed, 0 failed"
