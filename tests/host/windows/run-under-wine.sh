#!/usr/bin/env bash
# Cross-compiles the Win32 layer's check program with mingw-w64 and runs it under wine64, in a wine prefix and home of
# its own that are thrown away afterwards, so the user's ~/.wine is never touched and no display is needed.
#
# usage: run-under-wine.sh <source root> <build dir> [extra cmake configure arguments...]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <source root> <build dir> [cmake arguments...]" >&2
    exit 2
fi
root=$(cd "$1" && pwd)
build=$2
shift 2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null ||
    fail "$compiler not found; install g++-mingw-w64-x86-64-posix (scripts/bootstrap does)"

wine64=$(command -v wine64 || true)
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
    if [ -z "$wine64" ] && [ -x "$candidate" ]; then
        wine64=$candidate
    fi
done
[ -n "$wine64" ] || fail "wine64 not found; install wine64 (scripts/bootstrap does)"
wineserver=$(command -v wineserver || true)
if [ -z "$wineserver" ] && [ -x "$(dirname "$wine64")/wineserver" ]; then
    wineserver=$(dirname "$wine64")/wineserver
fi
[ -n "$wineserver" ] || fail "wineserver not found next to $wine64"

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.1f", b - a }'; }

# --- build ------------------------------------------------------------------------------------------------------------
start=$(seconds)
cross="$root/tests/host/windows/cross"
mkdir -p "$build"
# Configured every time, so that changed arguments (warnings as errors) take effect; a re-run takes a second.
cmake -S "$cross" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$cross/mingw-w64-x86_64.cmake" "$@" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    fail "configuring the mingw-w64 build in $build (log above)"
}
# One job: the machine is shared and the program is small.
cmake --build "$build" -j1 >"$build/build.log" 2>&1 || {
    cat "$build/build.log" >&2
    fail "cross-compiling the check program (log above)"
}
program="$build/tst_windows_host.exe"
echo "cross-compiled in $(elapsed "$start") s"

# --- a throw-away wine --------------------------------------------------------------------------------------------------
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-wine.XXXXXX")
cleanup() {
    # Only the wineserver of this prefix is stopped; other wine sessions on the machine are left alone.
    WINEPREFIX="$scratch/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    WINEPREFIX="$scratch/prefix" timeout 30 "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/home"

export WINEPREFIX="$scratch/prefix"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache"
export WINEDEBUG=-all
export WINEARCH=win64
# No display: console programs need none, and nothing may pop up a window and wait for an answer.
export DISPLAY= WAYLAND_DISPLAY=
# No Mono/Gecko installer prompts, no desktop menu entries.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export LC_ALL=C.UTF-8
unset WINELOADER WINESERVER

start=$(seconds)
timeout 300 "$wine64" wineboot -i </dev/null >"$scratch/wineboot.log" 2>&1 || {
    cat "$scratch/wineboot.log" >&2
    fail "creating the wine prefix (wineboot -i) failed or took more than 300 s"
}
echo "wine prefix created in $(elapsed "$start") s"

# --- run ----------------------------------------------------------------------------------------------------------------
start=$(seconds)
set +e
timeout 300 "$wine64" "$program" </dev/null >"$scratch/output.txt" 2>&1
status=$?
set -e
cat "$scratch/output.txt"
echo "ran under wine in $(elapsed "$start") s"

if [ $status -eq 124 ]; then
    fail "the check program did not finish within 300 s under wine"
fi
# The summary line must be there: it is written after the console was attached, so it also proves output survived.
grep -Eq '^[0-9]+ passed, 0 failed' "$scratch/output.txt" || fail "no clean summary line from the check program"
[ $status -eq 0 ] || fail "the check program exited with $status"
