#!/usr/bin/env bash
# Many muraltoctl writers of every kind beside the running program in turbo mode (a change
# every three seconds, a watched folder): for SECONDS seconds (default 60), W writer loops
# of each kind (default 4) register pictures, add patterns, set settings, add groups and
# send bad input, each command bounded by a time-out. Then the program is asked to end and
# everything written is checked against what the writers were told succeeded.
# Prints: writers, commands, refused (bad input that was refused, as it must be), changes
# (wallpaper changes the program made meanwhile), lost (successful writes not found at
# the end; goal 0), hangs (commands or the program over their time-out; goal 0).
#   bench/concurrent_writers.sh [SECONDS] [W]
source "$(dirname "$0")/common.sh"
seconds=${1:-60}
w=${2:-4}
export MURALTO_HOME=$work/home MURALTO_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CURRENT_DESKTOP= MURALTO_DESKTOP=x11
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
mkdir -p "$MURALTO_HOME" "$XDG_RUNTIME_DIR" "$work/log" && chmod 700 "$XDG_RUNTIME_DIR"
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset -nolisten tcp >/dev/null 2>&1 & xvfb=$!
read -r number <&3
export DISPLAY=:$number
trap 'kill -9 $program $xvfb 2>/dev/null; rm -rf "$work"' EXIT
ctl() { timeout 60 "$bin/muraltoctl" "$@"; }

mkdir -p "$work/watched"
cp "$bin/Samples/"* "$work/watched/"
ctl buffer add "$work/watched" >/dev/null
ctl watch add "$work/watched" >/dev/null
ctl settings set SystemBools 30,00,00,00 >/dev/null # timer resident, turbo
ctl settings set Minute 1 >/dev/null
"$bin/muralto" /NS >"$work/log/muralto" 2>&1 & program=$!
sleep 2

sample=$(ls "$work/watched" | head -1)
# Each writer logs "ok KIND VALUE", "refused KIND" or "hang KIND" for every command.
run() { # KIND VALUE COMMAND...
  local kind=$1 value=$2; shift 2
  local status=0
  "$@" >/dev/null 2>&1 || status=$?
  if [ $status -eq 124 ]; then echo "hang $kind"
  elif [ $status -eq 0 ]; then echo "ok $kind $value"
  else echo "failed $kind $value"; fi
}
writer() { # KIND ID
  local kind=$1 id=$2 i=0 end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do
    i=$((i + 1))
    case $kind in
      buffer)
        mkdir -p "$work/pics/$id"
        cp "$work/watched/$sample" "$work/pics/$id/$i.${sample##*.}"
        run buffer "$work/pics/$id/$i.${sample##*.}" ctl buffer add "$work/pics/$id/$i.${sample##*.}" ;;
      watched) # a picture arriving in the watched folder, registered by the program
        cp "$work/watched/$sample" "$work/watched/w$id-$i.${sample##*.}"
        echo "ok watched $work/watched/w$id-$i.${sample##*.}"; sleep 0.5 ;;
      pattern) run pattern "w$id-$i" ctl patterns add date "w$id-$i" ;;
      setting) run setting "$id $i" ctl settings set "$(echo Quality SuspendTime | cut -d" " -f$((id % 2 + 1)))" $((i % 40 + 20)) ;;
      group) run group "g$id-$i" ctl group add "g$id-$i"; [ $i -ge 10 ] && sleep 1 ;;
      bad)
        case $((i % 5)) in
          0) run bad x ctl buffer add "$work/missing/$i.jpg" ;;
          1) run bad x ctl settings set Minute 999 ;;
          2) run bad x ctl group add "../g$i" ;;
          3) run bad x ctl patterns add colour "x$i" ;;
          4) printf 'not a picture' >"$work/bad$i.jpg"; run bad x ctl render "$work/bad$i.jpg" -o "$work/out.bmp" ;;
        esac | sed 's/^ok bad/accepted bad/; s/^failed bad/refused bad/' ;;
    esac
  done >"$work/log/$kind-$id"
}

changes=0 last=$(ctl settings get LastChangeTime)
for kind in buffer watched pattern setting group bad; do
  for id in $(seq "$w"); do writer "$kind" "$id" & done
done
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do
  now=$(ctl settings get LastChangeTime 2>/dev/null || echo "$last")
  [ "$now" != "$last" ] && changes=$((changes + 1)) && last=$now
  sleep 1
done
writers=$(jobs -p | grep -v -e "^$program$" -e "^$xvfb$")
wait $writers 2>/dev/null || true
sleep 3 # the last watched pictures
hangs=0
ctl quit >/dev/null 2>&1 || { hangs=$((hangs + 1)); echo "the program did not end on quit"; }
wait $program || echo "the program ended with status $?"

cat "$work"/log/{buffer,watched,pattern,setting,group,bad}-* >"$work/all"
registered=$(ctl buffer list | cut -f1)
patterns=$(ctl patterns list date | cut -f2)
groups=$(ctl group list | cut -f1)
lost=0
while read -r state kind value; do
  [ "$state" = ok ] || continue
  case $kind in
    buffer|watched) grep -qxF "$value" <<<"$registered" || { lost=$((lost + 1)); echo "lost $kind $value"; } ;;
    pattern) grep -qxF "$value" <<<"$patterns" || { lost=$((lost + 1)); echo "lost pattern $value"; } ;;
    group) grep -qxF "$value" <<<"$groups" || { lost=$((lost + 1)); echo "lost group $value"; } ;;
  esac
done <"$work/all"
hangs=$((hangs + $(grep -c '^hang' "$work/all" || true)))
echo "writers $((6 * w)) (${w} of each: buffer add, pictures into a watched folder, patterns add, settings set, group add, bad input)"
echo "commands $(grep -vc '^ok watched' "$work/all")"
echo "refused_bad_input $(grep -c '^refused bad' "$work/all" || true) of $(grep -c 'bad' "$work/all" || true)"
echo "accepted_bad_input $(grep -c '^accepted bad' "$work/all" || true)"
echo "failed_good_input $(grep -c '^failed' "$work/all" || true)"
echo "changes $changes"
echo "lost $lost"
echo "hangs $hangs"
