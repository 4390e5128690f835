#!/usr/bin/env bash
# Runs the one test suite twice: natively against the native modules, and as a 32-bit
# Windows program under Wine against the shipped dist/gauges/*.gau; then the preview's
# tests in a real browser (Debian's Chromium, headless, driven by Playwright). Ends with
# one summary.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
source tools/wine-env.sh
results=$build/test-results
rm -rf "$results" && mkdir -p "$results"

echo "== native build =="
GAUGE_RESOURCE_DIR="$dist/gauges" \
  "$build"/native/tests/gauge_tests "$@" --gtest_output="xml:$results/native.xml"
native_status=$?

echo "== win32 build, under Wine, against dist/gauges =="
ensure_wine_prefix
GAUGE_DIR=$(wine_path "$dist"/gauges) \
GAUGE_FIXTURE_DIR=$(wine_path "$build"/win32/fixtures) \
GAUGE_SOUND_DIR=$(wine_path "$build"/win32/sound) \
  wine "$build"/win32/tests/gauge_tests.exe "$@" --gtest_output="xml:$(wine_path "$results")\\win32.xml"
win32_status=$?

echo "== preview, in Chromium =="
(cd tests/browser && BUILD_ROOT="$build" DIST_ROOT="$dist" npx --no-install playwright test)
browser_status=$?

count() {  # count <file> <attribute>: the attribute of the root <testsuites> element
  [[ -f "$1" ]] || { echo 0; return; }
  grep -m1 -o "<testsuites [^>]*" "$1" | grep -o " $2=\"[0-9]*\"" | grep -o '[0-9]*' || echo 0
}
total=0; failed=0
for target in native win32 browser; do
  file="$results/$target.xml"
  if [[ ! -f "$file" ]]; then
    echo "$target: the test program did not report (crashed or did not start)"
    failed=$((failed + 1)); continue
  fi
  t=$(count "$file" tests); f=$(count "$file" failures); e=$(count "$file" errors)
  d=$(count "$file" disabled); s=$(grep -c '<skipped' "$file" || true)
  echo "$target: $((t - d - s)) run, $((f + e)) failed"
  total=$((total + t - d - s)); failed=$((failed + f + e))
done
if [[ $native_status -ne 0 || $win32_status -ne 0 || $browser_status -ne 0 ]] && [[ $failed -eq 0 ]]; then failed=1; fi
echo
echo "summary: $((total - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
