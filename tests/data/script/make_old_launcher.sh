#!/usr/bin/env bash
# Writes old-launcher: a compiled launcher as the build of commit 973e3fe made it, before
# launchers carried a format number (its head holds "MRLTSIZE" and its length alone). The
# launcher is built from that commit's sources in a scratch folder; the compiled form after
# it is the one of old-launcher.txt, which has not changed since. Run it from this folder
# with the program folder of a current build; the output is committed.
#   make_old_launcher.sh PROGRAM_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(pwd)
scratch=$(mktemp -d)
trap 'git -C "$here" worktree remove --force "$scratch/src" >/dev/null 2>&1; rm -rf "$scratch"' EXIT
git -C "$here" worktree add --detach "$scratch/src" 973e3fe >/dev/null
cmake -S "$scratch/src" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMURALTO_TESTS=OFF -DMURALTO_BENCH=OFF >/dev/null
cmake --build "$scratch/build" --target dummy >/dev/null
# The compiled form, cut from behind a current launcher's head.
"$bin/muraltoctl" script compile old-launcher.txt -o "$scratch/current"
head_length=$(stat -c %s "$bin/dummy")
{ cat "$scratch/build/bin/dummy"; tail -c +"$((head_length + 1))" "$scratch/current"; } >old-launcher
chmod 755 old-launcher
