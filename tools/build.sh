#!/usr/bin/env bash
# Configures and builds both builds, and the native one again with clang under the
# sanitizers for the tests, then copies every module for the simulator to
# dist/gauges/<Gauge>.gau. BUILD_ROOT and DIST_ROOT move the two trees elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
for preset in native win32 sanitize; do
  [[ -f $build/$preset/build.ninja ]] || cmake --preset "$preset" -B "$build/$preset" >/dev/null
done
cmake --build "$build/native"
cmake --build "$build/win32"
cmake --build "$build/sanitize" --target gauge_tests  # the suite and what it loads and runs
mkdir -p "$dist/gauges"
rm -f "$dist"/gauges/*.gau
cp "$build"/win32/gauges/*.gau "$dist/gauges/"
