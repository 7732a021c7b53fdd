#!/usr/bin/env bash
# Cross-compiles the Win32 layer's check program with mingw-w64 and runs it under wine64, in a wine prefix and home of
# its own that are thrown away afterwards (wine-env.sh).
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

# shellcheck source=wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null ||
    fail "$compiler not found; install g++-mingw-w64-x86-64-posix (scripts/bootstrap does)"
find_wine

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
start_scratch_wine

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
