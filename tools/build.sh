#!/usr/bin/env bash
# Configures and builds both builds, copies every module for the simulator to
# dist/gauges/<Gauge>.gau and checks each as the simulator reads it (bench check).
# With --sanitize it builds only the native test suite again with clang under the
# sanitizers, which only the tests use. BUILD_ROOT and DIST_ROOT move the two trees.
#   tools/build.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
configure() {
  [[ -f $build/$1/build.ninja ]] || cmake --preset "$1" -B "$build/$1" >/dev/null
}
case "${1:-}" in
  --sanitize)
    configure sanitize
    cmake --build "$build/sanitize" --target gauge_tests  # the suite and what it loads and runs
    exit 0 ;;
  "") ;;
  *) echo "usage: tools/build.sh [--sanitize]" >&2; exit 2 ;;
esac
configure native
configure win32
cmake --build "$build/native"
cmake --build "$build/win32"
mkdir -p "$dist/gauges"
rm -f "$dist"/gauges/*.gau
cp "$build"/win32/gauges/*.gau "$dist/gauges/"
"$build"/native/bench/bench check "$dist"/gauges/*.gau
