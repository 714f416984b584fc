#!/usr/bin/env bash
# scripts/run as a newcomer starts it on a bare X server: a fresh home, no session bus. Once it has
# ended, no process it started is left (each carries a mark in its environment) and no autolaunched
# bus wrote ~/.dbus.
#   run_leaves_nothing.sh BUILD_DIR   (skipped unless BUILD_DIR is the build scripts/run uses, built)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "$1")"
[ "$build" = "$source_dir/build/default" ] || { echo "skipped: scripts/run uses build/default, not $build"; exit 77; }
[ -x "$build/app/vexlo" ] && [ -x "$build/sandbox/vexlo-sandbox" ] || { echo "skipped: vexlo is not built"; exit 77; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/tmp"

# A display of its own: on X, a D-Bus client with no bus autolaunches one.
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }

mark="VEXLO_RUN_MARK=$$-$RANDOM$RANDOM"
status=0
env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" DISPLAY=":$(head -1 "$work/display")" \
    VEXLO_SANDBOX_STATE="$work/state" "$mark" \
    timeout 120 "$source_dir/scripts/run" --screenshot "$work/app.png" --settle 0 >"$work/run.log" 2>&1 || status=$?
if [ $status -ne 0 ] || [ ! -s "$work/app.png" ]; then
    echo "FAIL: scripts/run ended with $status and no picture"
    cat "$work/run.log"
    exit 1
fi

# The processes that carry the mark, "pid command line" each.
left() {
    local file pid
    for file in $(grep -lzx -- "$mark" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${file#/proc/}
        pid=${pid%/environ}
        echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
    done
}
# The private keyring's bus goes when its watcher sees the run gone: a moment, not more.
deadline=$(($(date +%s%3N) + 3000))
while [ -n "$(left)" ] && [ "$(date +%s%3N)" -lt $deadline ]; do
    sleep 0.1
done
failed=0
if [ -n "$(left)" ]; then
    echo "FAIL: processes of the run are left:"
    left
    # Ours to end, so the machine is not left with them either.
    left | while read -r pid _; do kill "$pid" 2>/dev/null || true; done
    failed=1
fi
if [ -e "$work/home/.dbus" ]; then
    echo "FAIL: a session bus was autolaunched: $(find "$work/home/.dbus" -type f)"
    failed=1
fi
[ $failed -eq 0 ] && echo "PASS: nothing of the run is left"
exit $failed
