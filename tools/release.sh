#!/usr/bin/env bash
# The release, after the build: dist/release/<name>-<version>.zip (and the folder it holds)
# with the twenty .gau files, bench.exe with the sound stand-in, the cruise values and the
# fonts' licence (Preview), "Preview panel.bat", the panel folder of a light piston twin (resources/release/
# panel), the gauge catalogue made from the built modules (their pictures by day and at
# night in the cruise state, resources/panel/cruise.txt), INSTALL.txt, the licence and the
# sum of every file; beside it dist/release/SHA256SUMS with the zip's sum.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
name=$(cat "$build/native/release_name.txt")  # the project's name and its one version
catalogue=$build/release/catalogue
rm -rf "$build/release"
for view in day night; do
  mkdir -p "$catalogue/pictures/$view"
  "$build"/native/bench/bench panel --dir "$build/native/gauges" --gau "$dist/gauges" \
    --values resources/panel/cruise.txt $([[ $view == night ]] && echo --night) \
    --each "$catalogue/pictures/$view" -o "$build/release/panel-$view.png" > /dev/null
done
"$build"/native/bench/bench catalogue --dir "$build/native/gauges" --gau "$dist/gauges" -o "$catalogue" > /dev/null
mkdir -p "$dist/release" "$build/release/preview"
cp "$build/win32/bench/bench.exe" "$build/win32/sound/present/GaugeSound.dll" resources/panel/cruise.txt \
  resources/release/fonts-LICENSE.txt "$build/release/preview/"
python3 tools/release.py --name "$name" --gauges "$dist/gauges" --preview "$build/release/preview" --panel resources/release/panel \
  --texts resources/release --catalogue "$catalogue" --out "$dist/release"
