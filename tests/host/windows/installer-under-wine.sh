#!/usr/bin/env bash
# Builds the program's installer (cmake/windows) with CPack and Debian's makensis around a stand-in payload (the
# cross-compiled check program of the Win32 layer), then, in a throw-away wine prefix (wine-env.sh): installs the
# previous version silently, adds user data, upgrades in place to this version, runs the installed program, and
# uninstalls; the user's data must survive both the upgrade and the uninstall.
#
# usage: installer-under-wine.sh <source root> <build dir> <check program .exe> <version a.b.c.d>
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 <source root> <build dir> <check program .exe> <version>" >&2
    exit 2
fi
root=$(cd "$1" && pwd)
build=$2
program=$3
version=$4

# shellcheck source=wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
command -v makensis >/dev/null || fail "makensis not found; install nsis (scripts/bootstrap does)"
[ -f "$program" ] || fail "$program not found: the cross-compiled check program (ctest -L wine) builds it"
[[ "$version" =~ ^([0-9]+\.[0-9]+\.[0-9]+)\.([0-9]+)$ ]] || fail "the version must be four numbers, not '$version'"
previous_version="${BASH_REMATCH[1]}.$((BASH_REMATCH[2] > 0 ? BASH_REMATCH[2] - 1 : 0))"

# --- two installers: the previous version (with a file this version no longer has) and this one ----------------------
start=$(seconds)
pack() { # <name> <version> [extra file under data/]
    local dir="$build/$1"
    rm -rf "$dir"
    cmake -S "$root/tests/host/windows/installer" -B "$dir" -DTALVO_CHECK_PROGRAM="$program" \
        -DTALVO_INSTALLER_VERSION="$2" -DTALVO_CHECK_EXTRA_FILE="${3:-}" >"$build/$1.log" 2>&1 &&
        (cd "$dir" && cpack) >>"$build/$1.log" 2>&1 || {
        cat "$build/$1.log" >&2
        fail "packing the $1 installer (log above)"
    }
    echo "$dir/talvo_pharma_warehouse-$2-win64.exe"
}
mkdir -p "$build"
previous_installer=$(pack previous "$previous_version" previous-only.txt)
installer=$(pack current "$version")
[ -f "$previous_installer" ] && [ -f "$installer" ] || fail "cpack reported success but wrote no installer"
echo "packed two installers in $(elapsed "$start") s"
grep -q '^RequestExecutionLevel user' "$build/current/_CPack_Packages/"*/NSIS/project.nsi ||
    fail "the generated NSIS script asks for more than the user's rights"

# --- a throw-away wine ------------------------------------------------------------------------------------------------
start_scratch_wine
start=$(seconds)
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[ -n "$user_dir" ] || fail "no user folder in the wine prefix"
programs="$user_dir/AppData/Local/Programs/Talvo Pharma Warehouse"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Talvo Pharma Warehouse.lnk"
cache="$user_dir/AppData/Roaming/talvo_pharma_warehouse/talvo_offline_read/record.json"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\talvo_pharma_warehouse'
store_key='HKCU\Software\talvo_pharma_warehouse'

run() { timeout 120 "$wine64" "$@" </dev/null >>"$scratch/wine.log" 2>&1; }
registry_value() { # <key> <value name>: the data, empty when missing
    timeout 60 "$wine64" reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { print $NF }'
}
expect_file() { [ -f "$1" ] || fail "$2: $1 is missing"; }
expect_no_file() { [ ! -e "$1" ] || fail "$2: $1 is still there"; }

# --- install the previous version, then give the user some data -------------------------------------------------------
run "$previous_installer" /S || fail "the silent install of $previous_version failed (wine.log: $(tail -3 "$scratch/wine.log"))"
expect_file "$programs/talvo_pharma_warehouse.exe" "install"
expect_file "$programs/data/app.so" "install"
expect_file "$programs/data/previous-only.txt" "install"
expect_file "$programs/uninstall.exe" "install"
expect_file "$shortcut" "Start menu entry"
[ "$(registry_value "$uninstall_key" DisplayVersion)" = "$previous_version" ] ||
    fail "the uninstall entry does not name version $previous_version"

mkdir -p "$(dirname "$cache")"
echo '{"kept": true}' >"$cache"
run reg add "$store_key" /v warehouse_access_token /t REG_SZ /d kept /f || fail "writing the secure store stand-in"

# --- upgrade in place ----------------------------------------------------------------------------------------------------
run "$installer" /S || fail "the silent upgrade to $version failed (wine.log: $(tail -3 "$scratch/wine.log"))"
expect_no_file "$programs/data/previous-only.txt" "upgrade (the previous version's files go)"
grep -q "$version" "$programs/data/app.so" || fail "upgrade: data/app.so is not this version's"
[ "$(registry_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "the uninstall entry does not name $version"
[ "$(registry_value "$uninstall_key" InstallLocation | tr -d '\n')" != "" ] || fail "the uninstall entry has no location"
expect_file "$cache" "upgrade (the offline cache stays)"
[ "$(registry_value "$store_key" warehouse_access_token)" = "kept" ] || fail "upgrade: the secure store's value is gone"

# The installed program is the check program: it must run from its new home.
timeout 120 "$wine64" "$programs/talvo_pharma_warehouse.exe" </dev/null >"$scratch/output.txt" 2>&1 ||
    { cat "$scratch/output.txt"; fail "the installed program failed"; }
grep -Eq '^[0-9]+ passed, 0 failed' "$scratch/output.txt" || fail "no clean summary line from the installed program"

# --- uninstall ------------------------------------------------------------------------------------------------------------
# The uninstaller copies itself to %TEMP% and returns at once: wait for every process of the prefix.
run "$programs/uninstall.exe" /S || fail "the silent uninstall failed"
timeout 120 "$wineserver" -w || fail "the uninstaller did not finish within 120 s"
expect_no_file "$programs" "uninstall"
expect_no_file "$shortcut" "uninstall"
[ -z "$(registry_value "$uninstall_key" DisplayVersion)" ] || fail "uninstall left the uninstall entry"
expect_file "$cache" "uninstall (the offline cache stays)"
[ "$(registry_value "$store_key" warehouse_access_token)" = "kept" ] || fail "uninstall: the secure store's value is gone"

echo "installed, upgraded and uninstalled under wine in $(elapsed "$start") s"
