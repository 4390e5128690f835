#!/usr/bin/env bash
# Measures one full update cycle of every gauge on both builds, with the sound module
# present and absent, and prints the README's speed table (markdown) on stdout:
# natively with Google Benchmark, for the simulator's platform with the Windows benchmark
# program under Wine over the shipped dist/gauges/*.gau. Run `make` first; the two
# benchmark programs, which make leaves out, are built here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
cmake --build "$build/native" --target gauge_benchmarks > /dev/null
cmake --build "$build/win32" --target gauge_cycle_benchmark > /dev/null
source tools/wine-env.sh
ensure_wine_prefix
measured=$(mktemp)
trap 'rm -f "$measured"' EXIT

# Google Benchmark's CSV: "name",iterations,real_time,cpu_time,time_unit,...,error_occurred,...
"$build"/native/tests/gauge_benchmarks --benchmark_filter='^cycle/' --benchmark_min_time=0.3 \
    --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR > 1 { gsub(/"/, "", $1); split($1, n, "/");
                    if ($9 == "true" || $3 == "") print "native", n[2], n[3], "-";
                    else print "native", n[2], n[3], $3 }' >> "$measured"

GAUGE_DIR=$(wine_path "$dist"/gauges) GAUGE_SOUND_DIR=$(wine_path "$build"/win32/sound) \
  wine "$build"/win32/tests/gauge_cycle_benchmark.exe |
  awk '$1 == "cycle" { print "win32", $2, $3, ($4 == "skipped:" ? "-" : $4) }
       $1 == "#" { print "built", $2, $4 }' >> "$measured"

awk -v budget=167000 '
  function us(ns) { return ns == "-" || ns == "" ? "not built" : sprintf("%.2f", ns / 1000) }
  function share(ns) { return ns == "-" || ns == "" ? "—" : sprintf("%.1f %%", 100 * ns / budget) }
  $1 == "built" { built = $2; total = $3; next }
  { key = $2 SUBSEP $1 SUBSEP $3; t[key] = $4; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
  END {
    print "| Gauge | native, present | native, absent | win32, present | win32, absent | share of the budget, present (native / win32) |"
    print "|---|---:|---:|---:|---:|---:|"
    for (i = 1; i <= n; i++) {
      g = order[i]
      np = t[g SUBSEP "native" SUBSEP "present"]; na = t[g SUBSEP "native" SUBSEP "absent"]
      wp = t[g SUBSEP "win32" SUBSEP "present"]; wa = t[g SUBSEP "win32" SUBSEP "absent"]
      name = g != "all" ? "`" g "`" : built == total ? "**all twenty together**" : "**all " built " built together**"
      printf "| %s | %s | %s | %s | %s | %s / %s |\n", name, us(np), us(na), us(wp), us(wa), share(np), share(wp)
    }
    print ""
    print "Microseconds per update cycle; the budget is 167 µs (1 % of a 60 Hz frame) for all twenty together."
  }' "$measured"
