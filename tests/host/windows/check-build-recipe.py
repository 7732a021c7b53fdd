#!/usr/bin/env python3
"""Checks the Windows build recipe that only a Windows machine runs: CMakePresets.json and vcpkg.json parse, CMake
accepts the presets, the overlay triplet builds QtKeychain in its DPAPI mode, and every vcpkg dependency is pinned
to the version of the Debian package the Linux build is tested with.

usage: check-build-recipe.py <source root>
"""
import json
import re
import subprocess
import sys
from pathlib import Path

# vcpkg port -> the Debian package of the same library.
DEBIAN_PACKAGES = {
    "qtbase": "qt6-base-dev",
    "qtpositioning": "qt6-positioning-dev",
    "qtmultimedia": "qt6-multimedia-dev",
    "qtserialport": "qt6-serialport-dev",
    "qttools": "qt6-tools-dev",
    "qttranslations": "qt6-translations-l10n",
    "qcoro": "qcoro-qt6-dev",
    "nlohmann-json": "nlohmann-json3-dev",
    "qtkeychain-qt6": "qtkeychain-qt6-dev",
    "nu-book-zxing-cpp": "libzxing-dev",
}
# vcpkg has no QCoro older than 0.9.0; vcpkg.json says so.
KNOWN_DIFFERENCES = {("qcoro", "0.8.0"): "0.9.0"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def debian_version(package):
    """The upstream version of an installed Debian package, or None."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", package],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0 or not result.stdout.startswith("install ok installed"):
        return None
    version = result.stdout.split()[-1]
    version = version.split(":", 1)[-1].rsplit("-", 1)[0]
    return re.split(r"[+~]", version)[0]


def main():
    root = Path(sys.argv[1])
    try:
        presets = json.loads((root / "CMakePresets.json").read_text(encoding="utf-8"))
        manifest = json.loads((root / "vcpkg.json").read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        fail(f"cannot read the recipe: {error}")
        return 1

    listed = subprocess.run(["cmake", "--list-presets=all"], cwd=root, capture_output=True, text=True, check=False)
    if listed.returncode != 0:
        fail(f"cmake rejects CMakePresets.json: {listed.stderr.strip()}")
    windows = next((p for p in presets.get("configurePresets", []) if p["name"] == "windows"), None)
    if windows is None:
        fail("no 'windows' configure preset")
    else:
        triplets = Path(windows["cacheVariables"]["VCPKG_OVERLAY_TRIPLETS"].replace("${sourceDir}", str(root)))
        triplet = triplets / (windows["cacheVariables"]["VCPKG_TARGET_TRIPLET"] + ".cmake")
        if not triplet.is_file() or "-DUSE_CREDENTIAL_STORE=OFF" not in triplet.read_text(encoding="utf-8"):
            fail(f"{triplet} does not build QtKeychain without the credential store")
    workflows = [w["name"] for w in presets.get("workflowPresets", [])]
    if "windows" not in workflows:
        fail("no 'windows' workflow preset")

    overrides = {o["name"]: o["version"] for o in manifest.get("overrides", [])}
    for dependency in manifest.get("dependencies", []):
        name = dependency if isinstance(dependency, str) else dependency["name"]
        if name not in overrides:
            fail(f"vcpkg.json leaves {name} at the baseline's version")
    qt_versions = {overrides[n] for n in overrides if n.startswith("qt") and n != "qtkeychain-qt6"}
    if len(qt_versions) != 1:
        fail(f"the Qt modules are pinned to different versions: {sorted(qt_versions)}")
    for port, package in DEBIAN_PACKAGES.items():
        debian = debian_version(package)
        if debian is None or port not in overrides:
            print(f"skip: {port} ({package} not installed or {port} not used)")
            continue
        expected = KNOWN_DIFFERENCES.get((port, debian), debian)
        if overrides[port] != expected:
            fail(f"vcpkg.json pins {port} {overrides[port]}, Debian's {package} is {debian}")
        else:
            print(f"ok: {port} {overrides[port]} (Debian {package} {debian})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
