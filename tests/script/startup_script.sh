#!/usr/bin/env bash
# Start-up scripts end to end on an X server: "muralto /COF SCRIPT" and a compiled launcher
# started as a program both register a folder and apply their option lines; compiling
# twice gives the same file; a launcher that finds no Muralto says so and fails.
#   startup_script.sh PROGRAM_DIR
set -u
bin=$1
work=$(mktemp -d)
export MURALTO_HOME=$work/home MURALTO_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb
export MURALTO_DESKTOP=none
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
mkdir -p "$MURALTO_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 640x480x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 number <&3 || fail "Xvfb did not start"
export DISPLAY=:$number

ctl() { "$bin/muraltoctl" "$@"; }
ctl settings set Hour 0 || fail "no settings"
# Two folders of pictures, one with a Japanese name.
for folder in "$work/壁紙 一" "$work/pics2"; do
  mkdir -p "$folder"
  cp "$bin/Samples/"*.bmp "$folder/" 2>/dev/null || cp "$bin/Samples/"* "$folder/"
done
script() { # FOLDER QUALITY
  printf '#\r\n#MURALTO\r\n#\r\n# a comment\r\n!W_FOLDERSCAN %s\r\n!SETCACHECOMPRESSRATE %s\r\n/E\r\n/NS\r\n/DA\r\n' "$1" "$2"
}
registered() { ctl buffer list | grep -c "^$1/"; }

# 1. "/COF": the script's options make it an automatic run that ends by itself.
script "$work/壁紙 一" 42 > "$work/first.txt"
timeout 60 "$bin/muralto" /COF "$work/first.txt" >"$work/first.log" 2>&1 || fail "/COF run: $(cat "$work/first.log")"
[ "$(registered "$work/壁紙 一")" -gt 0 ] || fail "/COF registered nothing"
[ "$(ctl settings get Quality)" = 42 ] || fail "SETCACHECOMPRESSRATE not applied"

# 2. A compiled launcher, away from the program, finds it on PATH.
script "$work/pics2" 43 > "$work/second.txt"
ctl script compile "$work/second.txt" -o "$work/launch" || fail "compile"
ctl script compile "$work/second.txt" -o "$work/launch2" || fail "compile again"
cmp -s "$work/launch" "$work/launch2" || fail "two compilations differ"
[ -x "$work/launch" ] || fail "the launcher is not executable"
[ "$(ctl script dump "$work/launch" | head -1)" = "W_FOLDERSCAN	$work/pics2" ] || fail "dump"
(cd "$work" && PATH="$bin:/usr/bin:/bin" ./launch) || fail "the launcher failed"
for _ in $(seq 100); do
  [ "$(registered "$work/pics2")" -gt 0 ] && [ "$(ctl settings get Quality)" = 43 ] && break
  sleep 0.2
done
[ "$(registered "$work/pics2")" -gt 0 ] || fail "the launcher's script registered nothing"
for _ in $(seq 100); do pgrep -f "muralto /LIB $work/launch" >/dev/null || break; sleep 0.2; done
[ "$(ctl settings get Quality)" = 43 ] || fail "the launcher's options were not applied"

# 3. No Muralto beside the launcher nor on PATH (a planted one in the current folder is
#    never taken): a message and a failure status.
mkdir -p "$work/elsewhere" && cp "$work/launch" "$work/elsewhere/launch"
printf '#!/bin/sh\ntouch "%s/planted-ran"\n' "$work" > "$work/muralto" && chmod 755 "$work/muralto"
err=$(cd "$work" && PATH=".:/usr/bin:/bin" ./elsewhere/launch 2>&1) && fail "a launcher without Muralto succeeded"
[ -e "$work/planted-ran" ] && fail "the launcher ran a program of the current folder"
case "$err" in *"muralto was found neither"*) ;; *) fail "no message: $err" ;; esac
echo "ok"
