#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in the prefix that scripts/test.sh made.
# Refuses to touch a user's own prefix.
set -eu
if [ -z "${WINEPREFIX:-}" ] || [ "${KIT_TEST_PREFIX:-}" != "$WINEPREFIX" ]; then
  echo "wine-run.sh: no test prefix; run the tests through scripts/test.sh" >&2
  exit 2
fi
exec /usr/lib/wine/wine64 "$@"
