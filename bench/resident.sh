#!/usr/bin/env bash
# The resident program's figures, on a virtual X server with a window manager and a tray
# host: start-up to the tray icon with N registered files (default 100,000), the idle
# program's memory and processor time over S seconds (default 600), the time from a
# timer tick to the desktop showing a fine-detail 12 MP camera-like JPEG, and the memory
# the program keeps (and its peak) after three changes to a 12 MP HEIC of that picture.
#   bench/resident.sh [FILES] [IDLE_SECONDS]
source "$(dirname "$0")/common.sh"
n=${1:-100000}
idle=${2:-600}
export MURALTO_HOME=$work/home MURALTO_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$work/config XDG_CURRENT_DESKTOP= MURALTO_DESKTOP=x11
mkdir -p "$MURALTO_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 & xvfb=$!
read -r number <&3
export DISPLAY=:$number
openbox >/dev/null 2>&1 & wm=$!
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
  --transparent false >/dev/null 2>&1 & tray=$!
trap 'kill $tray $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

echo "== start-up to the tray icon with $n registered files"
make_tree "$work/tree" "$n"
"$bin/muraltoctl" buffer add "$work/tree" --recursive >/dev/null 2>&1
"$bin/muraltoctl" settings set SystemBools 10,00,00,00 # timer resident, no start-up change
tray_icon() {
  xdotool search --classname muralto 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" | awk '/Position/ {split($2, p, ","); if (p[2] > 1000) f=1}
      END {exit !f}' && echo "$w" && break
  done
}
times=()
for run in 1 2 3; do
  start=$(date +%s%N)
  "$bin/muralto" /NS & program=$!
  until [ -n "$(tray_icon)" ]; do sleep 0.005; done
  times+=($((($(date +%s%N) - start) / 1000000)))
  [ $run -lt 3 ] && { "$bin/muraltoctl" quit; wait $program; }
done
echo "startup_to_tray_ms ${times[*]} (median $(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p))"

echo "== idle for $idle s (timer resident, next change in 15 minutes)"
sleep 2
ticks0=$(awk '{print $14 + $15}' /proc/$program/stat)
sleep "$idle"
ticks=$(($(awk '{print $14 + $15}' /proc/$program/stat) - ticks0))
echo "idle_rss_kb $(awk '/VmRSS/ {print $2}' /proc/$program/status)"
echo "idle_cpu_ms $((ticks * 1000 / $(getconf CLK_TCK))) over $idle s"
"$bin/muraltoctl" quit; wait $program

echo "== timer tick to the desktop, 12 MP fine-detail JPEG on 1920x1080"
convert "$bin/Samples/Dawn Lake.bmp" -resize '4000x3000!' -attenuate 0.4 +noise Gaussian \
  -quality 92 "$work/camera.jpg"
"$bin/tick_timing" "$work/camera.jpg" 9

echo "== the idle program's memory after changes to a 12 MP HEIC (decoded whole)"
export MURALTO_HOME=$work/home-heic MURALTO_REGISTRY=$work/registry-heic.db
mkdir -p "$MURALTO_HOME"
heif-enc -q 85 "$work/camera.jpg" -o "$work/camera.heic" >/dev/null
"$bin/muraltoctl" buffer add "$work/camera.heic" >/dev/null
"$bin/muraltoctl" buffer set "$work/camera.heic" show=2 resize=2 >/dev/null
"$bin/muraltoctl" settings set SystemBools 10,00,00,00
"$bin/muralto" /NS & program=$!
until "$bin/muraltoctl" show 2>/dev/null; do sleep 0.05; done
sleep 1
rss() { awk "/$1/ {print \$2}" /proc/$program/status; }
before=$(rss VmRSS)
for change in 1 2 3; do "$bin/muraltoctl" next >/dev/null && sleep 4; done
echo "rss_kb before $before, after three changes $(rss VmRSS), peak $(rss VmHWM)"
"$bin/muraltoctl" quit; wait $program
