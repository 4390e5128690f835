#!/usr/bin/env bash
# Configures and builds both builds, copies every module for the simulator to
# dist/gauges/<Gauge>.gau and checks each as the simulator reads it (bench check).
# Without an option it builds what the release needs; with --tests the test suites, the
# benchmarks and the art program too (make test); with --sanitize only the native test
# suite again, with clang under the sanitizers, which only the tests use. BUILD_ROOT and
# DIST_ROOT move the two trees; the builds are told where the shipped files lie.
#   tools/build.sh [--tests | --sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
shipped=$(realpath -m "$dist/gauges")
# Once, and again when the shipped files' folder has moved (another DIST_ROOT).
configure() {
  local dir=$build/$1
  if [[ ! -f $dir/build.ninja ]] || ! grep -qxF "GAUGE_SHIPPED_DIR:PATH=$shipped" "$dir/CMakeCache.txt"; then
    cmake --preset "$1" -B "$dir" -DGAUGE_SHIPPED_DIR:PATH="$shipped" >/dev/null
  fi
}
targets=(all)
case "${1:-}" in
  --sanitize)
    configure sanitize
    cmake --build "$build/sanitize" --target gauge_tests  # the suite and what it loads and runs
    exit 0 ;;
  --tests) targets+=(test_programs) ;;
  "") ;;
  *) echo "usage: tools/build.sh [--tests | --sanitize]" >&2; exit 2 ;;
esac
configure native
configure win32
cmake --build "$build/native" --target "${targets[@]}"
cmake --build "$build/win32" --target "${targets[@]}"
mkdir -p "$dist/gauges"
rm -f "$dist"/gauges/*.gau
cp "$build"/win32/gauges/*.gau "$dist/gauges/"
"$build"/native/bench/bench check "$dist"/gauges/*.gau
