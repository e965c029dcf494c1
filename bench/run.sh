#!/usr/bin/env bash
# Measures the buffer figures: registering a 100,000-file folder tree with muraltoctl,
# drawing from a 100,000-file buffer, the start of a short command, and saving and loading
# its buffer file (time and peak memory). Prints one figure per line.
source "$(dirname "$0")/common.sh"
n=${1:-100000}

echo "== buffer add of a folder tree of $n files"
make_tree "$work/tree" "$n"
MURALTO_HOME=$work/home /usr/bin/time -f "add_seconds %e\nadd_peak_kb %M" \
  "$bin/muraltoctl" buffer add "$work/tree" --recursive 2>&1 >/dev/null | grep -v '^muraltoctl'
MURALTO_HOME=$work/home /usr/bin/time -f "list_seconds %e\nlist_peak_kb %M" \
  "$bin/muraltoctl" buffer list 2>&1 >/dev/null
# The same registration against find over the same tree (goal: at most twice find's time,
# the durable save included), each the mean and the median of 20 runs with a fresh buffer
# file (the median is steadier on a shared machine); and what the waits for the disk
# (fsync) cost within it.
hyperfine -N --warmup 1 --runs 20 --export-json "$work/add.json" \
  --prepare "rm -rf $work/home" \
  -n add "env MURALTO_HOME=$work/home $bin/muraltoctl buffer add $work/tree --recursive" \
  -n find "find $work/tree" >/dev/null 2>&1
python3 -c "import json,sys; r={x['command']:x for x in json.load(open(sys.argv[1]))['results']}
a, f = r['add'], r['find']
print('add_mean_seconds %.3f\nfind_mean_seconds %.3f\nadd_to_find %.1f' % (a['mean'], f['mean'], a['mean']/f['mean']))
print('add_median_seconds %.3f\nfind_median_seconds %.3f\nadd_to_find_median %.1f' % (a['median'], f['median'], a['median']/f['median']))" \
  "$work/add.json"
rm -rf "$work/home"
MURALTO_HOME=$work/home strace -f -T -e trace=fsync,fdatasync -o "$work/sync.txt" \
  "$bin/muraltoctl" buffer add "$work/tree" --recursive >/dev/null
awk -F'<' '/fsync|fdatasync/ { s += $2 } END { printf "durable_save_fsync_ms %.1f\n", s * 1000 }' \
  "$work/sync.txt"

echo "== start of a short command (mean of 40 runs, ms)"
# A data command runs in muraltoctl itself; format-date loads the picture module with the
# graphical part of Qt; a program of Qt Core alone (qtpaths6) is the floor.
qtpaths=$(command -v qtpaths6 || echo /usr/lib/qt6/bin/qtpaths)
hyperfine -N --warmup 3 --runs 40 --export-json "$work/start.json" \
  -n version "$bin/muraltoctl --version" \
  -n settings_get "env MURALTO_HOME=$work/home $bin/muraltoctl settings get Hour" \
  -n format_date "env MURALTO_HOME=$work/home $bin/muraltoctl format-date yyyy" \
  -n qt_core_alone "$qtpaths --version" >/dev/null 2>&1
python3 -c "import json,sys
for x in json.load(open(sys.argv[1]))['results']: print('start_%s_ms %.1f' % (x['command'], x['mean'] * 1000))" \
  "$work/start.json"

echo "== save and load of a $n-record buffer file"
/usr/bin/time -f "roundtrip_peak_kb %M" "$bin/bufferfile_roundtrip" "$n"

echo "== inner loops"
"$bin/buffer_bench" --benchmark_min_time=0.2 2>/dev/null

echo "== settings store"
"$bin/settings_bench" --benchmark_min_time=0.2 2>/dev/null
