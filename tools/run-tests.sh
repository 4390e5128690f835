#!/usr/bin/env bash
# Runs the one test suite three times: natively against the native modules, natively again
# built under AddressSanitizer and UndefinedBehaviorSanitizer (the hostile-input cases at
# 10^5 per gauge, in parallel processes), and as a 32-bit Windows program under Wine
# against the shipped dist/gauges/*.gau; then the tests of the build and the release
# (tools/test-release.sh) and the preview's tests in a real browser (Debian's Chromium,
# headless, driven by Playwright). Ends with one summary, in which a skipped test counts
# as failed.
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

echo "== native build under AddressSanitizer and UndefinedBehaviorSanitizer =="
# Any finding stops the program with its report, so the test that tripped it fails.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(realpath tools/lsan-suppressions.txt):print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
sanitized=$build/sanitize/tests/gauge_tests
hostile_shards=5
shard_pids=()
for ((shard = 0; shard < hostile_shards; shard++)); do  # in the background, beside the rest
  GTEST_TOTAL_SHARDS=$hostile_shards GTEST_SHARD_INDEX=$shard GAUGE_HOSTILE_CASES=100000 \
    GAUGE_RESOURCE_DIR="$dist/gauges" "$sanitized" --gtest_filter='*HostileInput*' "$@" \
    --gtest_output="xml:$results/sanitize-hostile-$shard.xml" > "$results/sanitize-hostile-$shard.log" 2>&1 &
  shard_pids+=($!)
done
GAUGE_RESOURCE_DIR="$dist/gauges" \
  "$sanitized" --gtest_filter='-*HostileInput*' "$@" --gtest_output="xml:$results/sanitize.xml"
sanitize_status=$?
for ((shard = 0; shard < hostile_shards; shard++)); do
  if wait "${shard_pids[$shard]}"; then
    grep -E '^\[ +OK +\]' "$results/sanitize-hostile-$shard.log" | sed 's/^/hostile inputs, 10^5 cases: /'
  else
    sanitize_status=1
    cat "$results/sanitize-hostile-$shard.log"
  fi
done

echo "== win32 build, under Wine, against dist/gauges =="
ensure_wine_prefix
GAUGE_DIR=$(wine_path "$dist"/gauges) \
GAUGE_FIXTURE_DIR=$(wine_path "$build"/win32/fixtures) \
GAUGE_SOUND_DIR=$(wine_path "$build"/win32/sound) \
  wine "$build"/win32/tests/gauge_tests.exe "$@" --gtest_output="xml:$(wine_path "$results")\\win32.xml"
win32_status=$?

tools/test-release.sh
release_status=$?

echo "== preview, in Chromium =="
(cd tests/browser && BUILD_ROOT="$build" DIST_ROOT="$dist" npx --no-install playwright test)
browser_status=$?

count() {  # count <file> <attribute>: the attribute of the root <testsuites> element
  [[ -f "$1" ]] || { echo 0; return; }
  grep -m1 -o "<testsuites [^>]*" "$1" | grep -o " $2=\"[0-9]*\"" | grep -o '[0-9]*' || echo 0
}
total=0; failed=0
targets=(native sanitize win32 release browser)
for ((shard = 0; shard < hostile_shards; shard++)); do targets+=("sanitize-hostile-$shard"); done
for target in "${targets[@]}"; do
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
      $browser_status -ne 0 ]] && [[ $failed -eq 0 ]]; then failed=1; fi
echo
echo "summary: $((total - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
