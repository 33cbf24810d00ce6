#!/usr/bin/env bash
# Formats the project's C and C++ sources with .clang-format (Debian's clang-format 14).
#   scripts/format.sh          rewrite the files in place
#   scripts/format.sh --check  list the files that would change; exit 1 if there are any
# Other versions of clang-format may format some lines differently, so the test command
# does not run this check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "format.sh: clang-format is not installed (Debian: apt-get install clang-format)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  changed=0
  for file in "${files[@]}"; do
    if ! "$format" "$file" | cmp -s - "$file"; then
      echo "$file"
      changed=1
    fi
  done
  exit "$changed"
fi
"$format" -i "${files[@]}"
