# Sourced by the benchmark scripts: builds, then gives them $bin (the program folder) and
# $work (a scratch folder removed on exit), from the repository's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# BENCH_NO_BUILD=1 takes the program folder as it is (another build is running, say).
[[ -n ${BENCH_NO_BUILD:-} ]] || scripts/build.sh build >/dev/null
bin=$PWD/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder tree like a photo collection: 100 folders of empty picture files, $2 in all.
make_tree() {
  python3 - "$1" "$2" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "Album %d" % (i % 100))
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, "IMG_%06d.bmp" % i), "w").close()
PY
}
