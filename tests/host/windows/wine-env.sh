# Sourced by the wine checks (run-under-wine.sh, installer-under-wine.sh): finds wine and brings up a throw-away wine
# prefix and home, so the user's ~/.wine is never touched and no display is needed.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.1f", b - a }'; }

# Sets wine64 and wineserver.
find_wine() {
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
}

stop_scratch_wine() {
    # Only the wineserver of this prefix is stopped; other wine sessions on the machine are left alone.
    WINEPREFIX="$scratch/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    WINEPREFIX="$scratch/prefix" timeout 30 "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$scratch"
}

# Creates a scratch folder ($scratch) with a new prefix and home in it, exports wine's environment for them, and
# removes it all on exit.
start_scratch_wine() {
    find_wine
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-wine.XXXXXX")
    trap stop_scratch_wine EXIT
    mkdir -p "$scratch/home"

    export WINEPREFIX="$scratch/prefix"
    export HOME="$scratch/home"
    export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
    export XDG_CACHE_HOME="$scratch/home/.cache"
    export WINEDEBUG=-all
    export WINEARCH=win64
    # No display: console programs and silent installers need none, and nothing may pop up a window and wait.
    export DISPLAY= WAYLAND_DISPLAY=
    # No Mono/Gecko installer prompts, no desktop menu entries.
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
    export LC_ALL=C.UTF-8
    unset WINELOADER WINESERVER

    local start
    start=$(seconds)
    # A prefix booted once is kept as a template (TALVO_WINE_TEMPLATE, set by CTest in the build directory) and
    # copied for every later run: the copy takes a second, a boot several, and each run still starts from a prefix
    # nothing has used. Wine brings a copied prefix up to date by itself when wine itself has changed.
    local template="${TALVO_WINE_TEMPLATE:-}"
    if [ -n "$template" ] && [ -f "$template/ready" ]; then
        cp -a "$template/prefix" "$WINEPREFIX"
        # The user's folders (Desktop, Documents...) are links to the home of the run that booted the prefix.
        local booted_home link target
        booted_home=$(cat "$template/home")
        while IFS= read -r -d '' link; do
            target=$(readlink "$link")
            if [[ "$target" == "$booted_home" || "$target" == "$booted_home"/* ]]; then
                ln -sfn "$HOME${target#"$booted_home"}" "$link"
            fi
        done < <(find "$WINEPREFIX/drive_c/users" -type l -print0)
        echo "wine prefix copied from $template in $(elapsed "$start") s"
        return
    fi
    boot_scratch_wine
    echo "wine prefix created in $(elapsed "$start") s"
    if [ -n "$template" ]; then
        # Stopped first, so that the registry is written out; copied aside and renamed, so that a run that stops
        # half-way or a second run at the same time never leaves a partial template behind.
        "$wineserver" -w >/dev/null 2>&1 || true
        local partial
        partial=$(mktemp -d "$(dirname "$template")/wine-template.XXXXXX")
        cp -a "$WINEPREFIX" "$partial/prefix" && printf '%s' "$HOME" >"$partial/home" && touch "$partial/ready" &&
            { mv -T "$partial" "$template" 2>/dev/null || rm -rf "$partial"; }
    fi
}

boot_scratch_wine() {
    # The first boot of a new prefix now and then ends with "ShellExecuteEx failed" on a busy machine; a prefix
    # started afresh once more then boots. A second failure is reported.
    local attempt
    for attempt in 1 2; do
        if timeout 300 "$wine64" wineboot -i </dev/null >"$scratch/wineboot.log" 2>&1; then
            break
        fi
        if [ "$attempt" = 2 ]; then
            cat "$scratch/wineboot.log" >&2
            fail "creating the wine prefix (wineboot -i) failed twice or took more than 300 s"
        fi
        "$wineserver" -k >/dev/null 2>&1 || true
        timeout 30 "$wineserver" -w >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
    done
}
