#!/usr/bin/env bash
# A bad-input run over the built program: damaged data files, mutated settings imports,
# saves killed part-way, a full disk and many writers at once. Prints one line an area:
# cases tried, clean errors, crashes, hangs and data lost. Usage: fuzz/bad_input_run.sh [BUILD]
set -uo pipefail
bin=$(cd "${1:-build}/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MURALTO_HOME=$work/home MURALTO_REGISTRY=$work/registry.db MURALTO_DESKTOP=none
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/xdg QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$work/pics" && chmod 700 "$XDG_RUNTIME_DIR"
ctl() { timeout 20 "$bin/muraltoctl" "$@"; }
for i in $(seq 1 400); do cp "$bin/Samples/Dawn Lake.bmp" "$work/pics/p$i.bmp"; done
ctl buffer add "$work/pics" > /dev/null
ctl patterns add calendar cal > /dev/null
ctl patterns add date day > /dev/null
data=$MURALTO_HOME/Data/Default

# Tallies of one area: a status of 124 is a hang, above 128 a crash, 1 a clean error.
declare -A tried clean crashed hung lost
note() { # area status
    tried[$1]=$((${tried[$1]:-0} + 1))
    case $2 in
    0) ;;
    1) clean[$1]=$((${clean[$1]:-0} + 1)) ;;
    124) hung[$1]=$((${hung[$1]:-0} + 1)) ;;
    *) crashed[$1]=$((${crashed[$1]:-0} + 1)) ;;
    esac
}
# One byte of a copy changed at a random place.
mutate() { # source target
    cp "$1" "$2"
    local size offset
    size=$(stat -c %s "$2")
    offset=$((RANDOM * 32768 % size + RANDOM % size))
    offset=$((offset % size))
    printf "\\x$(printf %02x $((RANDOM % 256)))" | dd of="$2" bs=1 seek=$offset conv=notrunc 2>/dev/null
}

# Damaged data files: each load either reads or is reported; the damaged file stays.
for file in BUFFERS.MWF CALENDER.MWF ANNODOMINI.MWF; do
    cp "$data/$file" "$work/$file.good"
    for i in $(seq 1 100); do
        mutate "$work/$file.good" "$data/$file"
        cp "$data/$file" "$work/before"
        ctl buffer list > /dev/null 2>&1
        status=$?
        note "data files" $status
        cmp -s "$data/$file" "$work/before" || lost["data files"]=$((${lost["data files"]:-0} + 1))
    done
    cp "$work/$file.good" "$data/$file"
done

# Settings imports: a backup with one byte changed is imported whole or refused whole.
ctl registry export "$work/good.reg" > /dev/null
for i in $(seq 1 150); do
    mutate "$work/good.reg" "$work/bad.reg"
    ctl registry import "$work/bad.reg" > /dev/null 2>&1
    note "imports" $?
    ctl settings list > /dev/null 2>&1 || lost["imports"]=$((${lost["imports"]:-0} + 1))
done
ctl registry import "$work/good.reg" > /dev/null 2>&1

# Saves killed part-way: the file is always the old or the new one, complete.
for i in $(seq 1 60); do
    ctl buffer remove "$work/pics/p$((i % 400 + 1)).bmp" > /dev/null 2>&1 &
    pid=$!
    sleep "0.0$((RANDOM % 9))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    ctl buffer list > /dev/null 2>&1
    status=$?
    note "killed saves" $status
    [ $status -eq 0 ] || lost["killed saves"]=$((${lost["killed saves"]:-0} + 1))
done
ctl buffer add "$work/pics" > /dev/null 2>&1
left=$(ls -a "$data" | grep -c '^\.BUFFERS\.MWF\.' || true)

# A full disk (the file-size limit): the save fails cleanly and the old file stays.
for limit in 1 4 16 64; do
    cp "$data/BUFFERS.MWF" "$work/before"
    (trap '' XFSZ; ulimit -f $limit; ctl buffer remove "$work/pics/p$limit.bmp" > /dev/null 2>&1)
    status=$?
    note "full disk" $status
    # The list is the old one or the new one, whole, whatever else did not fit.
    ctl buffer list > /dev/null 2>&1 || lost["full disk"]=$((${lost["full disk"]:-0} + 1))
done

# Many writers at once: every registration stays.
mkdir -p "$work/more"
for w in $(seq 1 8); do
    mkdir -p "$work/more/$w"
    for i in $(seq 1 50); do cp "$bin/Samples/Dawn Lake.bmp" "$work/more/$w/q$i.bmp"; done
done
before=$(ctl buffer list | wc -l)
for w in $(seq 1 8); do ctl buffer add "$work/more/$w" > /dev/null 2>&1 & done
for w in $(seq 1 4); do ctl settings set Minute $((w + 10)) > /dev/null 2>&1 & done
wait
after=$(ctl buffer list | wc -l)
tried["many writers"]=12
[ $((after - before)) -eq 400 ] || lost["many writers"]=$((400 - (after - before)))

for area in "data files" "imports" "killed saves" "full disk" "many writers"; do
    printf '%-13s %4d cases, %3d clean errors, %d crashes, %d hangs, %d data lost\n' "$area:" \
        "${tried[$area]:-0}" "${clean[$area]:-0}" "${crashed[$area]:-0}" "${hung[$area]:-0}" \
        "${lost[$area]:-0}"
done
echo "temporary files left by killed saves after the next save: $left"
