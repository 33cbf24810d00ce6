#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds both programs and runs Setup in a
# throwaway Wine prefix over a real earlier installation (version 2.0.4, a Windows Installer
# package installed with msiexec) beside the new package, showing Setup's trace and what it
# changed on the machine: the earlier version removed, the new one installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" >/dev/null
"$root/scripts/build.sh" >/dev/null

source "$root/scripts/wine-env.sh"
workdir=$(mktemp -d /tmp/kit-demo.XXXXXX)
trap 'kit_wine_down; rm -rf "$workdir"' EXIT
echo "== Preparing a throwaway Wine prefix"
kit_wine_up "$workdir"

x64="$root/build/x64"
drive_c="$WINEPREFIX/drive_c"
stage="$drive_c/Demo/Vantrelo Setup"
mkdir -p "$stage/data"
cp "$x64/setup/Setup.exe" "$stage/Setup.exe"
cp "$x64/tests/packages/NewVersion.msi" "$stage/data/409.msi"

wine() { "$WINE64" "$@" 2>/dev/null; }
show_machine() {
  echo "-- Uninstall entries (32-bit view):"
  wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:32 |
    tr -d '\r' | grep -E 'HKEY|DisplayName|DisplayVersion' | sed 's/^/   /' || echo "   (none)"
  echo "-- Files under C:\\Program Files (x86)\\Quorvin:"
  (cd "$drive_c/Program Files (x86)" 2>/dev/null && find Quorvin -print 2>/dev/null | sed 's/^/   /') ||
    echo "   (none)"
}

earlier="$x64/tests/packages/EarlierVersion.msi"
echo "== Installing the earlier version 2.0.4 with msiexec"
wine msiexec /i "Z:${earlier//\//\\}" /qn

echo
echo "== Before"
show_machine
echo
echo "== Running C:\\Demo\\Vantrelo Setup\\Setup.exe /qn (its debugger output):"
wine "$x64/tools/TraceView.exe" 'C:\Demo\Vantrelo Setup\Setup.exe' /qn || true

# Setup does not wait for the installer it opens; give it time to finish.
for _ in $(seq 1 120); do
  [ -e "$drive_c/Program Files (x86)/Quorvin/Vantrelo 2.1/ReadMe.txt" ] && break
  sleep 0.5
done
sleep 1
echo
echo "== After"
show_machine
