# Sourced by the scripts: creates a throwaway Wine prefix that behaves as Windows does
# where the programs depend on it, and keeps one wineserver up for it.
#   kit_wine_up DIR    create the prefix under DIR and export its environment
#   kit_wine_down      stop its wineserver (the registry is then flushed)
#   kit_wine32_check   succeed when 32-bit programs run here; otherwise print why not, and fail

WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WINESERVER=/usr/lib/wine/wineserver

kit_wine_up() {
  local dir=$1
  mkdir -p "$dir/home"
  export WINEPREFIX="$dir/prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$dir/home"
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export KIT_TEST_PREFIX="$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p
  "$WINE64" wineboot -i >/dev/null 2>&1
  # A 64-bit Windows has these keys in the 32-bit view; a fresh Wine prefix does not.
  local key
  for key in Run Uninstall; do
    "$WINE64" reg add "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\$key" /reg:32 /f >/dev/null 2>&1
  done
  # Windows opens a package with its parameters; Wine's own verb drops them.
  "$WINE64" reg add 'HKCR\Msi.Package\shell\Open\command' /ve /f \
    /d 'C:\windows\system32\msiexec.exe /i "%1" %*' >/dev/null 2>&1
  # Wine links a profile's Desktop, Documents, Downloads, Music, Pictures and Videos to the
  # Linux home; on Windows they are folders of the profile.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm "$link"
      mkdir "$link"
    fi
  done
  # Creating the prefix leaves two services.exe behind, and then no service can be
  # started (the Task Scheduler's fails with 1053). A restart leaves one service manager,
  # brought up here so that it holds no test runner's output open.
  kit_wine_down
  "$WINESERVER" -p
  "$WINE64" wineboot >/dev/null 2>&1
}

kit_wine_down() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  local i
  for i in $(seq 1 20); do
    "$WINESERVER" -k 2>/dev/null || break
    sleep 0.2
  done
}

kit_wine32_check() {
  local out
  if [ ! -x "$WINE32" ]; then
    echo "Wine's 32-bit loader ($WINE32) is not installed"
    return 1
  fi
  if ! out=$("$WINE32" --version 2>&1); then
    out=${out%%$'\n'*}
    echo "Wine's 32-bit loader ($WINE32) does not run here: ${out#*"$WINE32": }"
    return 1
  fi
}
