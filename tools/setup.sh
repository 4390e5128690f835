#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, and the
# browser tests' npm packages (Playwright, without a browser of its own: the tests drive
# Debian's Chromium). As root it installs them; otherwise it prints the one command to run
# and stops.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386
  libcairo2-dev libpango1.0-dev libimagequant-dev libstb-dev zlib1g-dev
  fonts-liberation fonts-dseg
  libboost1.81-dev nlohmann-json3-dev chromium
)
# A machine may have Node.js and npm from elsewhere, which Debian's npm would conflict with.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
npm_packages() {  # the browser tests' packages, as the committed lock file names them
  local dir=tests/browser
  [[ -f $dir/node_modules/@playwright/test/package.json ]] && return 0
  echo "Installing the browser tests' npm packages in $dir"
  (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}
cd "$(dirname "$0")/.."
if [[ ${#missing[@]} -eq 0 ]]; then
  npm_packages
  exit 0
fi

command="dpkg --add-architecture i386 && apt-get update && apt-get install -y ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this as root, then run make again:" >&2
  echo "  sudo sh -c '$command'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
dpkg --add-architecture i386
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
npm_packages
