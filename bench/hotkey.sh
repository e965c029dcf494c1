#!/usr/bin/env bash
# The time a hotkey bound to `muraltoctl next` takes to show the new wallpaper: from the
# command's start to the root window's pixmap property changing, against a running
# `muralto` on a virtual 1920x1080 X server, for fine-detail 12 MP camera-like JPEGs
# (two of them, so every change shows another picture). STOCK empty files registered in
# the stock (default 0) make the data a large collection saves at every change without
# being drawn. Prints each run and the median of RUNS (default 9); the machine may be
# shared, so read the median.
#   bench/hotkey.sh [RUNS] [STOCK]
source "$(dirname "$0")/common.sh"
runs=${1:-9}
stock=${2:-0}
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
spy=
trap 'kill $spy $tray $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

convert "$bin/Samples/Dawn Lake.bmp" -resize '4000x3000!' -attenuate 0.4 +noise Gaussian \
  -quality 92 "$work/camera-a.jpg"
convert "$work/camera-a.jpg" -flop -quality 92 "$work/camera-b.jpg"
for picture in "$work"/camera-[ab].jpg; do
  "$bin/muraltoctl" buffer add "$picture" >/dev/null
  "$bin/muraltoctl" buffer set "$picture" show=2 resize=2 >/dev/null
done
if [ "$stock" -gt 0 ]; then
  make_tree "$work/tree" "$stock"
  "$bin/muraltoctl" buffer add "$work/tree" --recursive --stock >/dev/null
fi
"$bin/muraltoctl" settings set SystemBools 10,00,00,00 # timer resident, no start-up change
"$bin/muralto" /NS & program=$!
until "$bin/muraltoctl" show 2>/dev/null; do sleep 0.05; done
"$bin/muraltoctl" next >/dev/null # the first change loads the picture readers
sleep 1

# Each change of the root window's pixmap, with the time it was seen.
xprop -root -spy _XROOTPMAP_ID | while read -r _; do date +%s%N; done >"$work/changes" & spy=$!
sleep 0.5
now() { date +%s%N; }
times=()
for run in $(seq "$runs"); do
  seen=$(wc -l <"$work/changes")
  start=$(now)
  "$bin/muraltoctl" next >/dev/null
  until [ "$(wc -l <"$work/changes")" -gt "$seen" ]; do sleep 0.002; done
  changed=$(sed -n "$((seen + 1))p" "$work/changes")
  times+=($(((changed - start) / 1000000)))
  sleep 0.5
done
echo "hotkey_to_wallpaper_ms ${times[*]} (stock of $stock files)"
echo "hotkey_to_wallpaper_median_ms $(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
"$bin/muraltoctl" quit
wait $program
