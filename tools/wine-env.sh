# Sourced: runs Wine headless with its own prefix in the build tree ($BUILD_ROOT/wine, a
# relative BUILD_ROOT taken from the repository's top, wherever the caller runs), quietly,
# without the Mono and Gecko installers.
wine_build_root=${BUILD_ROOT:-build}
[[ $wine_build_root == /* ]] || wine_build_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/$wine_build_root"
export WINEPREFIX="${WINEPREFIX:-$(realpath -m "$wine_build_root")/wine}"
unset wine_build_root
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
