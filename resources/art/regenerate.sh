#!/usr/bin/env bash
# Rebuilds gauge_art (with the bench's core, which it links) in a throwaway build of the
# project, redraws every gauge bitmap into this repository's resources/ and checks the result.
#   resources/art/regenerate.sh [PROOF_DIR]   PROOF_DIR: also write PNG composites
set -euo pipefail

art_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
resources="$(dirname "$art_dir")"
repository="$(dirname "$resources")"
build="$(mktemp -d "${TMPDIR:-/tmp}/gauge-art.XXXXXX")"
trap 'rm -rf -- "$build"' EXIT

cmake -S "$repository" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target gauge_art
"$build/resources/art/gauge_art" "$resources" "$@"
python3 "$art_dir/check_bitmaps.py" "$resources"
