#!/usr/bin/env bash
# The main job: the bench describes each built module beside it in dist/gauges, draws
# each in its default state (resources/panel/cruise.txt) beside it, and draws them all
# on one panel as the default layout places them (resources/panel/default.cfg),
# dist/panel.png; then the release zip (tools/release.sh), in dist/release.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
bench="$build"/native/bench/bench
echo
echo "Produced:"
for module in "$dist"/gauges/*.gau; do
  gauge=$(basename "$module" .gau)
  "$bench" info "$gauge" --dir "$build/native/gauges" > "$dist/gauges/$gauge.txt"
  echo "  $module  ($(stat -c %s "$module") bytes; declaration in $dist/gauges/$gauge.txt, picture in $dist/gauges/$gauge.png)"
done
"$bench" panel --screen 1600x1200 --dir "$build/native/gauges" --gau "$dist/gauges" --values resources/panel/cruise.txt \
  --each "$dist/gauges" -o "$dist/panel.png" > /dev/null
echo "  $dist/panel.png  (every gauge above in its default state, a piston twin in cruise, on its instrument panel)"
tools/release.sh
