#!/usr/bin/env bash
# Installs what is missing, builds (a warning fails the build), and runs every test; then
# builds the readers of stored files with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs their tests again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DMURALTO_WERROR=ON
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300)
# -O1 with line tables only: the sanitizers find the same faults, and the build takes a
# third less time than at -O2 with full debug information.
scripts/build.sh build-asan -DMURALTO_SANITIZE=ON -DMURALTO_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
(cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j2 --timeout 600)
