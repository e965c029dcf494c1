#!/usr/bin/env bash
# Small files that declare huge pictures, made the 1920x1080 wallpaper by the whole
# `muraltoctl render`: the run-length bitmaps of about a kilobyte declaring 16384 x 16384
# pixels (RLE8 and RLE4, from the tests' fixtures) and the 35-byte GIF of a 16384-pixel
# screen around one pixel. For "Resize / Center" and for "Center" (where only the part the
# screen shows is kept while the picture decodes) it prints the mean time of 5 runs and the peak memory, next to
# the process's own floor (a 64x64 JPEG rendered the same way).
source "$(dirname "$0")/common.sh"
export MURALTO_HOME=$work/home MURALTO_REGISTRY=$work/registry.db
convert -size 64x64 xc:gray "$work/tiny.jpg"
files=("$work/tiny.jpg" tests/data/compose/bmp-rle8-huge.bmp tests/data/compose/bmp-rle4-huge.bmp
  fuzz/corpus/ifgif/huge-screen-one-pixel.gif)
for style in "2 Resize/Center" "0 Center"; do
  show=${style%% *}
  echo "${style#* }:"
  for f in "${files[@]}"; do
    path=$(realpath "$f")
    "$bin/muraltoctl" buffer add "$path" >/dev/null
    "$bin/muraltoctl" buffer set "$path" show="$show" resize=2 >/dev/null
    peak=$(/usr/bin/time -f %M "$bin/muraltoctl" render "$path" -o "$work/out.bmp" \
      --screen 1920x1080 2>&1 >/dev/null | tail -1)
    mean=$(hyperfine -N --warmup 1 --runs 5 --export-json "$work/r.json" \
      "$bin/muraltoctl render $path -o $work/out.bmp --screen 1920x1080" >/dev/null 2>&1 &&
      python3 -c "import json,sys; print('%.0f' % (json.load(open(sys.argv[1]))['results'][0]['mean'] * 1000))" "$work/r.json")
    printf '  %-34s %6s ms %8.1f MiB\n' "$(basename "$f") ($(stat -c %s "$path") B)" "$mean" \
      "$(echo "$peak / 1024" | bc -l)"
  done
done
