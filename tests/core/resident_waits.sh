#!/usr/bin/env bash
# The resident program never hangs and always ends saved: a watched folder that changes
# while a dialog opened from the real menu is open, a start-up script that rescans watched
# folders, SIGTERM in each start-up window and in a dialog, "quit" that waits for the end,
# "next" that says why it made no change, and settings written by muraltoctl meanwhile.
#   resident_waits.sh PROGRAM_DIR
source "$(dirname "$0")/desktop_session.sh"
export MURALTO_DESKTOP=x11
start_desktop
sleep 1

ctl() { timeout 60 "$bin/muraltoctl" "$@"; }
watched=$work/watched
mkdir -p "$watched"
cp "$bin/Samples/"*.bmp "$watched/" 2>/dev/null || cp "$bin/Samples/"* "$watched/"
ctl buffer add "$watched" >/dev/null || fail "registering the samples"
ctl watch add "$watched" >/dev/null || fail "watching the folder"
picture=$(ls "$bin/Samples/" | head -1)
extension=${picture##*.}
registered() { ctl buffer list | grep -c "^$1"; }

start() { # OPTIONS...: the program in the background, its id in $program
  "$bin/muralto" "$@" >"$work/muralto.log" 2>&1 & program=$!; pids+=($program)
}
# Waits until the program answers on its socket (at most 20 s).
wait_ready() {
  for _ in $(seq 100); do ctl show >/dev/null 2>&1 && return 0; sleep 0.2; done
  fail "the program never answered"
}
# Waits at most $1 seconds for the program to end; fails unless it ended with status 0.
wait_end() {
  for _ in $(seq $(($1 * 10))); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
  kill -0 $program 2>/dev/null && fail "$2: the program did not end within $1 s"
  wait $program || fail "$2: the program ended with status $?"
}
bar() { xdotool search --onlyvisible --name '^Muralto Version' 2>/dev/null | head -1; }
dialog_open() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# Opens a dialog from the bar's own short-cut (as its menu item does) and waits for it.
open_dialog() { # KEY TITLE
  local window
  for _ in $(seq 50); do window=$(bar); [ -n "$window" ] && break; sleep 0.2; done
  [ -n "$window" ] || fail "no tool bar"
  for _ in $(seq 10); do
    xdotool windowactivate --sync "$window" key --clearmodifiers "$1" 2>/dev/null
    for _ in $(seq 10); do dialog_open "$2" && return 0; sleep 0.2; done
  done
  fail "the dialog $2 did not open"
}

# 1. A picture arrives in a watched folder while the options dialog is open: the program
#    keeps answering, registers it once the dialog closes, and SIGTERM saves and ends.
ctl settings set SystemBools 00,04,00,00 >/dev/null || fail "settings"
start /NS
wait_ready
open_dialog ctrl+o "オプション"
cp "$bin/Samples/$picture" "$watched/arrived.$extension"
sleep 3 # longer than the folder monitor's interval
timeout 5 "$bin/muraltoctl" show >/dev/null || fail "the program hung while a dialog was open"
out=$(timeout 5 "$bin/muraltoctl" next 2>&1) && fail "next with a dialog open said: $out"
case $out in *"window of Muralto is open"*) ;; *) fail "next with a dialog open: $out" ;; esac
[ "$(registered "$watched/arrived.")" = 0 ] || fail "registered while the dialog was open"
xdotool key --clearmodifiers Escape
for _ in $(seq 50); do dialog_open "オプション" || break; sleep 0.1; done
for _ in $(seq 50); do [ "$(registered "$watched/arrived.")" = 1 ] && break; sleep 0.2; done
[ "$(registered "$watched/arrived.")" = 1 ] || fail "the new picture was not registered after the dialog closed"

# 2. SIGTERM with the dialog open again ends the program, saved.
open_dialog ctrl+o "オプション"
kill -TERM $program
wait_end 5 "SIGTERM in a dialog"

# 2b. The same in a pattern editor opened from the registration window (F5): a picture
#     arriving meanwhile holds nothing up, and SIGTERM ends the program, its data intact.
start /NS
wait_ready
open_dialog ctrl+f "ファイル登録ウインドウ"
registration=$(xdotool search --onlyvisible --name "^ファイル登録ウインドウ\$" | head -1)
for _ in $(seq 10); do
  xdotool windowactivate --sync "$registration" key --clearmodifiers F5 2>/dev/null
  for _ in $(seq 10); do dialog_open "カレンダー描画" && break 2; sleep 0.2; done
done
dialog_open "カレンダー描画" || fail "the calendar editor did not open"
cp "$bin/Samples/$picture" "$watched/arrived-in-editor.$extension"
timeout 5 "$bin/muraltoctl" show >/dev/null || fail "the program hung while an editor was open"
kill -TERM $program
wait_end 5 "SIGTERM in a pattern editor"
[ "$(registered "$watched/arrived.")" = 1 ] || fail "the buffer lost a picture at SIGTERM in an editor"

# 3. "quit" returns once the program has ended.
start /NS
wait_ready
ctl quit || fail "quit failed"
# Read once: the shell may reap the ended program between two looks, and then it is gone.
state=$(awk '{print $3}' /proc/$program/stat 2>/dev/null)
[ -n "$state" ] && [ "$state" != Z ] && fail "quit returned while the program still ran"
wait $program || fail "quit: status $?"
out=$(ctl quit 2>&1) && fail "quit without a program said: $out"

# 4. Settings written by muraltoctl reach the running program: turbo mode with a change
#    every tick, then a period of an hour stops the changes.
ctl settings set SystemBools 30,00,00,00 >/dev/null && ctl settings set Minute 1 >/dev/null ||
  fail "settings"
start /NS
wait_ready
last=$(ctl settings get LastChangeTime)
for _ in $(seq 50); do [ "$(ctl settings get LastChangeTime)" != "$last" ] && break; sleep 0.2; done
[ "$(ctl settings get LastChangeTime)" != "$last" ] || fail "no timed change"
ctl settings set Hour 1 >/dev/null || fail "settings"
sleep 4 # a tick to take the new period
last=$(ctl settings get LastChangeTime)
sleep 7
[ "$(ctl settings get LastChangeTime)" = "$last" ] || fail "the period set by muraltoctl was not taken"
kill -TERM $program
wait_end 5 "SIGTERM in the resident run"
ctl settings set Hour 0 >/dev/null || fail "settings"

# 5. SIGTERM in the slow-start window and in the auto-exit countdown ends the run, saved,
#    without going resident.
ctl settings set SuspendTime 60 >/dev/null || fail "settings"
for case in "40,00,00,00 slow start" "40,00,04,00 auto-exit countdown"; do
  ctl settings set SystemBools "${case%% *}" >/dev/null || fail "settings"
  start /DA
  for _ in $(seq 100); do xdotool search --onlyvisible --class muralto >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  kill -TERM $program
  wait_end 5 "SIGTERM in the ${case#* } window"
done

# 6. A start-up script that rescans the watched folders ends (it hung whenever a folder was
#    watched) and registers what arrived.
ctl settings set SystemBools 00,00,00,00 >/dev/null || fail "settings"
cp "$bin/Samples/$picture" "$watched/second.$extension"
printf '#\r\n#MURALTO\r\n#\r\n!WATCHINGSCAN;\r\n/E\r\n/NS\r\n/DA\r\n' >"$work/watch.txt"
ctl script compile "$work/watch.txt" -o "$work/launch" || fail "compile"
timeout 30 "$bin/muralto" /LIB "$work/launch" >"$work/muralto.log" 2>&1 ||
  fail "the WATCHINGSCAN launcher run failed or hung (status $?)"
[ "$(registered "$watched/second.")" = 1 ] || fail "WATCHINGSCAN did not register the new picture"

echo "6 passed, 0 failed"
