#!/usr/bin/env bash
# The demo command starts and stops cleanly: run under an X server with the program given, it
# shows the main window with no box before it (the start-up check finds this very version), and
# when it is ended it leaves none of the processes it started and removes its folder.
#   demo_test.sh DEMO_SCRIPT PROGRAM
set -uo pipefail
demo_script=$1
export QM_DEMO_PROGRAM=$2
out=$(mktemp)
fail=0
check() { if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi; }

bash "$demo_script" >"$out" 2>&1 &
demo=$!
frame=
for _ in $(seq 150); do
  frame=$(xdotool search --onlyvisible --name '^QuillMere$' 2>/dev/null | head -1)
  [ -n "$frame" ] && break
  sleep 0.2
done
check "the main window shows" '[ -n "$frame" ]'
windows=$(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | sort -u | tr '\n' ' ')
check "no other window is shown (seen: $windows)" '[ "$windows" = "QuillMere " ]'
children=$(pgrep -P "$demo" | tr '\n' ' ')
check "the server, the component, the version file server and the program run" \
  '[ $(echo $children | wc -w) -eq 4 ]'
work=$(sed -n 's/.*(files in \(.*\))\./\1/p' "$out")
check "the demo names its folder" '[ -n "$work" ] && [ -d "$work" ]'

kill -TERM "$demo"
wait "$demo"
left=
for pid in $children; do kill -0 "$pid" 2>/dev/null && left="$left $pid"; done
check "every process it started has stopped" '[ -z "$left" ]'
check "its folder is removed" '[ -n "$work" ] && [ ! -e "$work" ]'
[ $fail -eq 0 ] || cat "$out"
rm -f "$out"
exit $fail
