#!/usr/bin/env bash
# The main job: the bench describes each built module beside it in dist/gauges.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
echo
echo "Produced:"
for module in "$dist"/gauges/*.gau; do
  gauge=$(basename "$module" .gau)
  "$build"/native/bench/bench info "$gauge" --dir "$build/native/gauges" > "$dist/gauges/$gauge.txt"
  echo "  $module  ($(stat -c %s "$module") bytes; declaration in $dist/gauges/$gauge.txt)"
done
