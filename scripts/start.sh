#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it from the repository folder
# (where it looks for its optional "config" file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_GUI=ON -DQM_BENCH=ON
if [ -x build/src/app/quillmere ]; then
  exec build/src/app/quillmere
fi
echo "start: the program is not built yet; the libraries and tests are in build/"
