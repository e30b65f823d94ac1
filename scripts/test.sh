#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the headless libraries and their tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the threaded engine tests under ThreadSanitizer;
#   3. the libFuzzer targets, each for a short bounded time;
#   4. the GUI libraries, the program and the tests of the GUI folders under AddressSanitizer and
#      UndefinedBehaviorSanitizer, GUI tests and end-to-end runs under Xvfb;
#   5. the full build (program, GUI tests under Xvfb, benchmarks built but not run), whose CTest
#      summary closes the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

jobs=$(nproc)
# A sanitizer's report ends the program with a status of its own (86, not the usual 1), so a test
# that expects the program's own failure status cannot take a report for it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== sanitizers: address, undefined"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQM_GUI=OFF -DQM_BENCH=OFF \
  -DQM_SANITIZE=address,undefined
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

echo "== sanitizer: thread"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DQM_GUI=OFF -DQM_BENCH=OFF \
  -DQM_SANITIZE=thread
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 300 -L threads \
  --no-tests=ignore

echo "== fuzz targets"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_GUI=OFF -DQM_BENCH=OFF -DQM_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" --no-tests=ignore

echo "== GUI under sanitizers: address, undefined"
# The headless tests ran in the first stage; here only the GUI folders' tests and what they need.
gui_dirs=(platform shell signin rooms bills dispatch app)
gui_targets=(src/app/all)
for dir in "${gui_dirs[@]}"; do gui_targets+=("tests/$dir/all"); done
cmake -S . -B build-gui-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_GUI=ON -DQM_BENCH=OFF \
  -DQM_SANITIZE=address,undefined >/dev/null
cmake --build build-gui-asan --parallel "$jobs" --target "${gui_targets[@]}"
# Leaks in the toolkit's own libraries are suppressed, ours are reported. GLib hands its small
# blocks straight to malloc and clears them when freed, so AddressSanitizer sees the toolkit's
# objects come and go, and a freed widget keeps nothing alive for the leak check.
gui_failed=0
for dir in "${gui_dirs[@]}"; do
  LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp G_SLICE=always-malloc G_DEBUG=gc-friendly \
    ctest --test-dir "build-gui-asan/tests/$dir" --output-on-failure -j "$jobs" --timeout 600 ||
    gui_failed=1
done
if ((gui_failed)); then
  echo "GUI tests under the sanitizers failed" >&2
  exit 1
fi

echo "== full build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_GUI=ON -DQM_BENCH=ON
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
