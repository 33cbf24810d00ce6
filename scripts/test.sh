#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds both programs and runs every
# test under Wine in a throwaway prefix: the end-to-end tests once against each build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

source "$root/scripts/wine-env.sh"
workdir=$(mktemp -d /tmp/kit-test.XXXXXX)
trap 'kit_wine_down; rm -rf "$workdir"' EXIT
kit_wine_up "$workdir"
# The tests named *.i686 run the shipped 32-bit programs: only where 32-bit programs run.
skip=()
if ! why=$(kit_wine32_check); then
  echo "test.sh: skipping the 32-bit runs (tests named *.i686): $why"
  skip=(-LE i686)
fi
ctest --test-dir "$root/build/x64" --output-on-failure "${skip[@]}" "$@"
