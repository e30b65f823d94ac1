#!/usr/bin/env bash
# The start and demo commands build the program and nothing else: the tests and benchmarks are the
# test command's to build. Each command runs in a copy of the scripts whose package step does
# nothing, with a cmake that records what it is asked and fails the build, which ends the command.
#   build_scope_test.sh SCRIPTS_DIR
set -uo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'CMAKE'
#!/bin/sh
echo "$*" >>"$CMAKE_LOG"
[ "$1" != --build ]
CMAKE
chmod +x "$work/bin/cmake"

fail=0
for command in start.sh demo.sh; do
  repo=$work/${command%.sh}
  mkdir -p "$repo/scripts"
  cp "$scripts/$command" "$scripts/build.sh" "$repo/scripts/"
  printf '#!/bin/sh\n' >"$repo/scripts/install-deps.sh"
  chmod +x "$repo/scripts/"*.sh
  (cd "$repo" && env -u QM_DEMO_PROGRAM CMAKE_LOG="$repo/cmake.log" PATH="$work/bin:$PATH" \
    bash "scripts/$command" >/dev/null 2>&1)
  builds=$(grep -e '^--build' "$repo/cmake.log" 2>/dev/null)
  if [[ $builds =~ ^--build\ build\ --parallel\ [0-9]+\ --target\ quillmere$ ]]; then
    echo "ok   $command builds the program only"
  else
    echo "FAIL $command asked for: ${builds:-no build}"
    fail=1
  fi
done
exit $fail
