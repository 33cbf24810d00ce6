#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds both programs and runs every
# test under Wine in a throwaway prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

source "$root/scripts/wine-env.sh"
workdir=$(mktemp -d /tmp/kit-test.XXXXXX)
trap 'kit_wine_down; rm -rf "$workdir"' EXIT
kit_wine_up "$workdir"
ctest --test-dir "$root/build/x64" --output-on-failure "$@"
