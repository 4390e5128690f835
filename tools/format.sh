#!/usr/bin/env bash
# Lays out the tree's C++ sources as .clang-format says (Debian 12's clang-format, 14), in place;
# with --check changes nothing and fails, naming each file, where a source is not laid out so.
# Declaration tables and tables of cases keep their hand layout between clang-format off and on.
#   tools/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $formatter ]]; then
  echo "format: no clang-format: install Debian's clang-format package (tools/setup.sh --test does)" >&2
  exit 1
fi
version=$("$formatter" --version | grep -o 'version [0-9]*' | grep -o '[0-9]*')
if [[ $version != 14 ]]; then
  echo "format: $formatter is version $version; the layout is clang-format 14's (Debian 12's clang-format-14)" >&2
  exit 1
fi

# The sources as git tracks them; outside a clone, every source but the build's and dist's.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' '*.inc')
else
  mapfile -t sources < <(find . \( -path ./build -o -path ./dist -o -name node_modules -o -path ./.git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sed 's|^\./||' | sort)
fi

if [[ $check -eq 0 ]]; then
  "$formatter" -i -- "${sources[@]}"
  exit 0
fi
# One run over them all: each place it would change is a line "FILE:LINE:COLUMN: error: ...".
mapfile -t unformatted < <("$formatter" --dry-run -- "${sources[@]}" 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(error\|warning\): code should be clang-formatted.*/\1/p' | uniq)
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "format: ${#unformatted[@]} source(s) not laid out as .clang-format says; run tools/format.sh:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#sources[@]} sources laid out as .clang-format says"
