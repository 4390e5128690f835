#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing; with --test also what
# only the tests need (clang's sanitizer runtime, Wine, Chromium, clang-format and the browser
# tests' npm packages: Playwright, without a browser of its own). As root it installs them, without
# recommended packages; otherwise it prints the one command to run and stops.
#   tools/setup.sh [--test]
set -euo pipefail

for_tests=0
case "${1:-}" in
  "") ;;
  --test) for_tests=1 ;;
  *) echo "usage: tools/setup.sh [--test]" >&2; exit 2 ;;
esac

packages=(
  cmake ninja-build g++ pkg-config clang python3
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386
  libcairo2-dev libpango1.0-dev libimagequant-dev libstb-dev zlib1g-dev
  fonts-liberation fonts-dseg
  libboost1.81-dev nlohmann-json3-dev chromium clang-format
)
# A machine may have Node.js and npm from elsewhere, which Debian's npm would conflict with.
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The sanitizer runtime of the clang that the unversioned package installs (clang-14 on
# Debian 12): the two must be of one version, or the sanitizer build does not link.
clang_version=$(dpkg-query -W -f='${Depends}' clang 2>/dev/null | grep -o 'clang-[0-9]\+' | head -n1 || true)
[[ -n $clang_version ]] || clang_version=$(apt-cache depends clang 2>/dev/null | grep -o 'clang-[0-9]\+' | head -n1 || true)
[[ -n $clang_version ]] || clang_version=clang-14  # no package lists yet: Debian 12's
packages+=("libclang-rt-${clang_version#clang-}-dev")

# What only `make test` uses: the sanitizer build, the Windows test program's Wine, the browser,
# the layout check of the sources.
only_for_tests=(clang "libclang-rt-${clang_version#clang-}-dev" wine wine32:i386 chromium npm clang-format)
if [[ $for_tests -eq 0 ]]; then
  kept=()
  for package in "${packages[@]}"; do
    [[ " ${only_for_tests[*]} " == *" $package "* ]] || kept+=("$package")
  done
  packages=("${kept[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
npm_packages() {  # the browser tests' packages, as the committed lock file names them
  local dir=tests/browser
  [[ $for_tests -eq 1 ]] || return 0
  local node; node=$(node --version 2>/dev/null || true); node=${node#v}
  if [[ -n $node && ${node%%.*} -lt 20 ]]; then  # Debian 12's own is 18
    echo "setup: Node.js $node is older than the 20 the browser tests' Playwright needs: they will fail until Node.js 20 or later is installed" >&2
  fi
  [[ -f $dir/node_modules/@playwright/test/package.json ]] && return 0
  echo "Installing the browser tests' npm packages in $dir"
  (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}
cd "$(dirname "$0")/.."
if [[ ${#missing[@]} -eq 0 ]]; then
  npm_packages
  exit 0
fi

architecture=""  # Wine's 32-bit half needs the i386 architecture
[[ " ${missing[*]} " == *":i386 "* ]] && architecture="dpkg --add-architecture i386 && "
command="${architecture}apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this as root, then run make again:" >&2
  echo "  sudo sh -c '$command'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
[[ -z $architecture ]] || dpkg --add-architecture i386
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
npm_packages
