#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine as the tests run it (tools/wine-env.sh): CTest's
# emulator for the win32 build. The folders and files the test environment names (GAUGE_DIR,
# GAUGE_FIXTURE_DIR, GAUGE_SOUND_DIR, GAUGE_BENCH_EXE, GAUGE_SOURCE_DIR) and the file of --gtest_output=xml:FILE
# are given as this machine's paths and handed to the program as Wine's.
#   tools/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_wine_prefix
for variable in GAUGE_DIR GAUGE_FIXTURE_DIR GAUGE_SOUND_DIR GAUGE_BENCH_EXE GAUGE_SOURCE_DIR; do
  if [[ -n ${!variable:-} ]]; then export "$variable=$(wine_path "${!variable}")"; fi
done
arguments=()
for argument in "$@"; do
  if [[ $argument == --gtest_output=xml:* ]]; then
    file=${argument#--gtest_output=xml:}
    mkdir -p "$(dirname "$file")"
    argument="--gtest_output=xml:$(wine_path "$(dirname "$file")")\\$(basename "$file")"
  fi
  arguments+=("$argument")
done
exec wine "${arguments[@]}"
