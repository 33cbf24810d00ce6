#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds both programs and runs Setup in a
# throwaway Wine prefix beside the new package, twice: over a real earlier Windows Installer
# package (version 2.0.4, installed with msiexec), then over an earlier InstallShield-based
# installation (version 1.9: files, a running tray program, shortcut, Run values, scheduled
# task, uninstall entry). Each time it shows Setup's trace and what it changed. It runs the
# shipped 32-bit Setup.exe (build/i686) with a 32-bit tray program, or, where 32-bit programs
# cannot run, the 64-bit build (build/x64) with a 64-bit one, and says which.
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
# DemoMachine.exe stages the tray program of the same build (KIT_PROGRAMS).
if why=$(kit_wine32_check); then
  export KIT_PROGRAMS=i686
  programs="$root/build/i686"
  echo "== Setup.exe: the shipped 32-bit build (build/i686)"
else
  export KIT_PROGRAMS=x64
  programs=$x64
  echo "== Setup.exe: the 64-bit build (build/x64), as 32-bit programs cannot run here: $why"
fi
drive_c="$WINEPREFIX/drive_c"
stage="$drive_c/Demo/Vantrelo Setup"
mkdir -p "$stage/data"
cp "$programs/setup/Setup.exe" "$stage/Setup.exe"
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

show_legacy() { wine "$x64/tools/DemoMachine.exe" show | tr -d '\r'; }

run_setup() {
  echo "== Running C:\\Demo\\Vantrelo Setup\\Setup.exe /qn (its debugger output):"
  wine "$x64/tools/TraceView.exe" 'C:\Demo\Vantrelo Setup\Setup.exe' /qn | tr -d '\r' || true
  # Setup does not wait for the installer it opens; give it time to finish.
  for _ in $(seq 1 120); do
    [ -e "$drive_c/Program Files (x86)/Quorvin/Vantrelo 2.1/ReadMe.txt" ] && break
    sleep 0.5
  done
  sleep 1
}

echo
echo "######## 1. An earlier Windows Installer package (version 2.0.4)"
earlier="$x64/tests/packages/EarlierVersion.msi"
wine msiexec /i "Z:${earlier//\//\\}" /qn
echo "== Before"
show_machine
echo
run_setup
echo
echo "== After"
show_machine

echo
echo "######## 2. An earlier InstallShield-based installation (version 1.9)"
# Start again from a machine without the product.
wine msiexec /x '{A4E2B7C1-6D3F-4B8A-9E15-C07D2F81B364}' /qn
wine "$x64/tools/DemoMachine.exe" stage-legacy | tr -d '\r'
"$WINE64" 'C:\Program Files (x86)\Quorvin\Vantrelo\Vantrelo.exe' >/dev/null 2>&1 &
sleep 2
echo "== Before"
show_machine
show_legacy
echo
run_setup
echo
echo "== After"
show_machine
show_legacy
