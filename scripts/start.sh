#!/usr/bin/env bash
# Installs what is missing, builds the program (only it: the tests and benchmarks are built by
# scripts/test.sh, in the same folder) and starts it from the repository folder, where it looks for
# its optional "config" file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_GUI=ON -DQM_BENCH=ON -- quillmere
exec build/src/app/quillmere
