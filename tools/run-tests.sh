#!/usr/bin/env bash
# Runs the one test suite three times, each through its CTest preset (CMakePresets.json):
# natively against the native modules; natively again built under AddressSanitizer and
# UndefinedBehaviorSanitizer (the hostile-input cases at 10^5 per gauge, in parallel
# shards); and as a 32-bit Windows program under Wine against the shipped dist/gauges/*.gau.
# Then the tests of the build and the release (tools/test-release.sh) and the preview's tests
# in a real browser (Debian's Chromium, headless, driven by Playwright): served by the Linux
# bench, then by the release's bench.exe under Wine (the release made afresh first). Ends with one
# summary, in which a skipped test counts as failed. Run after tools/build.sh --tests and
# tools/build.sh --sanitize (make test does).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
results=$build/test-results
rm -rf "$results" && mkdir -p "$results"

# suite <preset>: the preset's runs of the suite (tests/CMakeLists.txt), each leaving its
# results in <build>/test-results/<run>.xml, gathered into $results; each is summed up below.
runs=()
suite() {
  local tree=$build/$1
  rm -rf "$tree/test-results"
  local found
  found=($(ctest --test-dir "$tree" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | grep -vx build_test_suite))
  runs+=("${found[@]:-$1}")  # a build tree without its runs still counts one that did not report
  ctest --preset "$1" --test-dir "$tree"
  local status=$?
  cp "$tree"/test-results/*.xml "$results/" 2>/dev/null
  return $status
}

echo "== native build =="
suite native
native_status=$?

echo "== native build under AddressSanitizer and UndefinedBehaviorSanitizer =="
suite sanitize
sanitize_status=$?

echo "== win32 build, under Wine, against dist/gauges =="
suite win32
win32_status=$?

tools/test-release.sh
release_status=$?

echo "== preview, in Chromium =="
(cd tests/browser && BUILD_ROOT="$build" DIST_ROOT="$dist" npx --no-install playwright test)
browser_status=$?

echo "== preview served by the release's bench.exe under Wine, in Chromium =="
tools/release.sh > /dev/null &&
  (source tools/wine-env.sh && ensure_wine_prefix &&
     cd tests/browser && BUILD_ROOT="$build" DIST_ROOT="$dist" npx --no-install playwright test -c playwright.wine.config.js)
browser_wine_status=$?

count() {  # count <file> <attribute>: the attribute of the root <testsuites> element
  [[ -f "$1" ]] || { echo 0; return; }
  grep -m1 -o "<testsuites [^>]*" "$1" | grep -o " $2=\"[0-9]*\"" | grep -o '[0-9]*' || echo 0
}
total=0; failed=0
for target in "${runs[@]}" release browser browser-wine; do
  file="$results/$target.xml"
  if [[ ! -f "$file" ]]; then
    echo "$target: the test program did not report (crashed or did not start)"
    failed=$((failed + 1)); continue
  fi
  t=$(count "$file" tests); f=$(count "$file" failures); e=$(count "$file" errors)
  d=$(count "$file" disabled); s=$(grep -c '<skipped' "$file" || true)
  # A test that skips (a shipped file missing, a module not built) has not passed: it fails.
  if [[ $s -gt 0 ]]; then
    echo "$target: $s skipped, counted as failed:"
    grep -o '<testcase [^>]*result="skipped"[^>]*' "$file" |
      sed -n 's/.* name="\([^"]*\)".* classname="\([^"]*\)".*/  \2.\1/p'
  fi
  echo "$target: $((t - d)) run, $((f + e + s)) failed"
  total=$((total + t - d)); failed=$((failed + f + e + s))
done
if [[ $native_status -ne 0 || $sanitize_status -ne 0 || $win32_status -ne 0 || $release_status -ne 0 ||
      $browser_status -ne 0 || $browser_wine_status -ne 0 ]] && [[ $failed -eq 0 ]]; then failed=1; fi
echo
echo "summary: $((total - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
