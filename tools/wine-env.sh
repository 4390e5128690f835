# Sourced: runs Wine headless with its own prefix in the build tree, quietly, without
# the Mono and Gecko installers.
export WINEPREFIX="${WINEPREFIX:-$(realpath -m "${BUILD_ROOT:-build}")/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
wine_path() { winepath -w "$1" 2>/dev/null; }
ensure_wine_prefix() {
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
}
