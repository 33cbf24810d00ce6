#!/usr/bin/env bash
# Builds the 32-bit deliverables (build/i686) and the 64-bit test build (build/x64).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
cmake -S "$root" -B "$root/build/i686" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" >/dev/null
cmake --build "$root/build/i686" -j "$jobs"
cmake -S "$root" -B "$root/build/x64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" \
  -DKIT_BUILD_TESTS=ON -DKIT_DELIVERABLES_DIR="$root/build/i686" >/dev/null
cmake --build "$root/build/x64" -j "$jobs"
