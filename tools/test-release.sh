#!/usr/bin/env bash
# The tests of the build and the release that the suite cannot make from inside a program,
# each a test case of build/test-results/release.xml:
#   - one module, bench.exe and the sound stand-in built twice, from copies of the source in
#     two folders (and beside them the build of the tree itself), give the same bytes;
#   - the release made twice, from copies of the shipped files in two folders with other
#     times and permissions, gives the same zip, whose contents are whole and as the README's
#     "The release" lists them (release_contents below);
#   - the native suite over a folder without the shipped files fails rather than shrinks,
#     and fails because they are missing;
#   - every C++ source is laid out as .clang-format says (tools/format.sh --check).
# Run after tools/build.sh (make test does).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_ROOT:-build}
dist=${DIST_ROOT:-dist}
results=$build/test-results
scratch=$(realpath -m "$build/release-tests")
rm -rf "$scratch" && mkdir -p "$scratch" "$results"
cases=()  # <testcase> elements
failures=0

# record NAME STATUS [MESSAGE]
record() {
  local message=${3:-}
  if [[ $2 -eq 0 ]]; then
    echo "[       OK ] $1"
    cases+=("<testcase name=\"$1\" classname=\"Release\" status=\"run\" result=\"completed\"/>")
  else
    echo "[  FAILED  ] $1: $message"
    failures=$((failures + 1))
    message=${message//&/&amp;}; message=${message//</&lt;}; message=${message//\"/&quot;}
    cases+=("<testcase name=\"$1\" classname=\"Release\" status=\"run\" result=\"completed\"><failure message=\"$message\"/></testcase>")
  fi
}

# The source as a fresh clone holds it, without the build and dist trees.
copy_source() {
  mkdir -p "$1"
  tar --exclude=./build --exclude=./dist --exclude=./.git --exclude=node_modules \
    --exclude="./$build" --exclude="./$dist" -cf - . | tar -xf - -C "$1"
}

reproducible_module() {
  local gauge=QK_Osk_StallWng
  local one=$scratch/one/src two=$scratch/a/second/folder/with/a/longer/name/src
  for tree in "$one" "$two"; do
    copy_source "$tree" &&
      (cd "$tree" && cmake --preset win32 -B "$tree/../build" > /dev/null &&
         cmake --build "$tree/../build" --target "$gauge" bench gauge_sound > /dev/null) ||
      { record ReproducibleModule 1 "the scratch build in $tree failed"; return; }
  done
  # Each file as a scratch build makes it, and as the tree's own build shipped it.
  local file problem=""
  for file in "gauges/$gauge.gau=$dist/gauges/$gauge.gau" "bench/bench.exe=$build/win32/bench/bench.exe" \
              "sound/present/GaugeSound.dll=$build/win32/sound/present/GaugeSound.dll"; do
    local made=${file%%=*} shipped=${file#*=}
    local first=$one/../build/$made second=$two/../build/$made
    if ! cmp -s "$first" "$second"; then
      problem="$made differs between builds in two folders: $(cmp "$first" "$second" | head -n1)"; break
    elif ! cmp -s "$first" "$shipped"; then
      problem="$made of a scratch build differs from $shipped"; break
    fi
  done
  [[ -z $problem ]] && record ReproducibleModule 0 || record ReproducibleModule 1 "$problem"
}

reproducible_release() {
  local name; name=$(cat "$build/native/release_name.txt")
  local runs=("$scratch/dist" "$scratch/another/dist/in/a/deeper/folder")
  local run=0
  for copy in "${runs[@]}"; do
    mkdir -p "$copy/gauges" && cp "$dist"/gauges/*.gau "$copy/gauges/"
    if [[ $run -eq 1 ]]; then  # other times and permissions: none may reach the zip
      touch -d '2001-02-03 04:05:06' "$copy"/gauges/*.gau && chmod 600 "$copy"/gauges/*.gau
    fi
    (umask 077; DIST_ROOT=$copy tools/release.sh > /dev/null) ||
      { record ReproducibleRelease 1 "tools/release.sh failed for $copy"; return; }
    run=$((run + 1))
  done
  local first=${runs[0]}/release/$name.zip second=${runs[1]}/release/$name.zip
  if cmp -s "$first" "$second"; then
    record ReproducibleRelease 0
  else
    record ReproducibleRelease 1 "the release zip differs between two makings: $(cmp "$first" "$second" | head -n1)"
  fi
}

# The zip as a simmer unpacks it: one folder with the twenty .gau files (those of dist),
# bench.exe and the sound stand-in in Preview (those of the win32 build) with the cruise values
# and the fonts' licence, the panel folder, the catalogue naming every gauge, Preview panel.bat
# starting bench.exe on its panel, INSTALL.txt and the licence with CRLF line ends, sums that
# hold, entries in order with one fixed time.
release_contents() {
  local name; name=$(cat "$build/native/release_name.txt")
  local problems
  problems=$(python3 - "$scratch/dist/release/$name.zip" "$name" "$dist/gauges" gauges/gauge_list.inc "$build/win32" <<'EOF'
import hashlib, re, sys, zipfile
from pathlib import Path
zip_path, name, shipped, listing, win32 = sys.argv[1:]
gauges = re.findall(r"^GAUGE\(\w+, (\w+), ", Path(listing).read_text(), re.M)
problems = []
with zipfile.ZipFile(zip_path) as z:
    entries = z.infolist()
    names = [e.filename for e in entries]
    if names != sorted(names):
        problems.append("entries are not in the order of their paths")
    if {e.date_time for e in entries} != {(2026, 1, 1, 0, 0, 0)}:
        problems.append("entries do not all carry the one fixed time")
    if any(not n.startswith(name + "/") for n in names):
        problems.append(f"entries lie outside the one folder {name}/")
    files = {n[len(name) + 1:]: z.read(n) for n in names}
gau = sorted(p[len("Gauges/"):-4] for p in files if p.startswith("Gauges/") and p.endswith(".gau"))
if gau != sorted(gauges):
    problems.append(f"Gauges/ holds {gau}, not the twenty listed")
for g in gauges:
    if files.get(f"Gauges/{g}.gau") != (Path(shipped) / f"{g}.gau").read_bytes():
        problems.append(f"Gauges/{g}.gau is not the built {shipped}/{g}.gau")
preview = {"bench.exe": "bench/bench.exe", "GaugeSound.dll": "sound/present/GaugeSound.dll"}
preview_texts = {"cruise.txt": "resources/panel/cruise.txt", "fonts-LICENSE.txt": "resources/release/fonts-LICENSE.txt"}
if sorted(p for p in files if p.startswith("Preview/")) != sorted(f"Preview/{n}" for n in [*preview, *preview_texts]):
    problems.append(f"Preview/ holds {sorted(p for p in files if p.startswith('Preview/'))}, "
                    "not bench.exe, GaugeSound.dll, cruise.txt and fonts-LICENSE.txt")
for entry, built in preview.items():
    if files.get(f"Preview/{entry}") != (Path(win32) / built).read_bytes():
        problems.append(f"Preview/{entry} is not the built {win32}/{built}")
for entry, source in preview_texts.items():
    if files.get(f"Preview/{entry}", b"").replace(b"\r\n", b"\n") != Path(source).read_bytes():
        problems.append(f"Preview/{entry} is not {source} with CRLF line ends")
for font in ("Liberation", "DSEG", "Open Font License", "GNU General Public License"):
    if font.encode() not in files.get("Preview/fonts-LICENSE.txt", b""):
        problems.append(f"Preview/fonts-LICENSE.txt does not name {font}")
if b"Preview\\bench.exe\" serve --panel" not in files.get("Preview panel.bat", b""):
    problems.append("Preview panel.bat does not start Preview\\bench.exe serve with its panel")
for text in ("INSTALL.txt", "LICENSE.txt", "panel/panel.cfg", "Preview panel.bat", "Install into aircraft.bat", "Preview/cruise.txt", "Preview/fonts-LICENSE.txt"):
    data = files.get(text, b"")
    if not data or data.count(b"\r\n") != data.count(b"\n"):
        problems.append(f"{text} is missing or has line ends other than CRLF")
if not re.search(rb"MIT License\r\n\r\nCopyright \(c\) 2026 the panel gauges' authors", files.get("LICENSE.txt", b"")):
    problems.append("LICENSE.txt is not the MIT licence of the panel gauges' authors")
for picture in ("main_panel.bmp", "radio_stack.bmp", "engine_quadrant.bmp"):
    if files.get(f"panel/{picture}", b"")[:2] != b"BM":
        problems.append(f"panel/{picture} is missing or not a bitmap")
for page in ("Catalogue/index.html", "Catalogue/catalogue.md"):
    text = files.get(page, b"").decode()
    for g in gauges:
        if f"{g}!{g}" not in text:
            problems.append(f"{page} gives no panel.cfg line for {g}")
        for view in ("day", "night"):
            picture = f"Catalogue/pictures/{view}/{g}.png"
            if picture[len("Catalogue/"):] not in text or not files.get(picture, b"").startswith(b"\x89PNG"):
                problems.append(f"{page} shows no picture {picture}")
listed = {}
for line in files.get("SHA256SUMS", b"").decode().splitlines():
    digest, path = line.split("  ", 1)
    listed[path] = digest
if set(listed) != set(files) - {"SHA256SUMS"}:
    problems.append("SHA256SUMS does not list every other file")
for path, digest in listed.items():
    if path in files and hashlib.sha256(files[path]).hexdigest() != digest:
        problems.append(f"SHA256SUMS gives another sum for {path}")
print("; ".join(problems[:5]) + (f"; and {len(problems) - 5} more" if len(problems) > 5 else ""))
EOF
  )
  [[ $? -eq 0 && -z $problems ]] && record ReleaseContents 0 || record ReleaseContents 1 "${problems:-the check of the zip did not run}"
}

# With GAUGE_RESOURCE_DIR at an empty folder the native suite must fail, and fail because the
# shipped files are missing: a shipped file missing fails make test, it does not shrink it. The
# tests that look for the shipped files fail, and every test that fails or skips says why in
# its message: it names the empty folder, or says to run make. A suite that fails for another
# reason (a crash, a module not built, a test that fails anyway) fails this test.
suite_without_shipped_files() {
  local empty=$scratch/empty results=$scratch/empty.xml
  mkdir -p "$empty"
  if GAUGE_RESOURCE_DIR=$empty "$build"/native/tests/gauge_tests --gtest_output="xml:$results" \
      > "$scratch/empty.log" 2>&1; then
    record SuiteFailsWithoutShippedFiles 1 "the suite passed over an empty folder of shipped files"
    return
  fi
  if [[ ! -f $results ]]; then
    record SuiteFailsWithoutShippedFiles 1 \
      "the suite over an empty folder of shipped files did not report, it crashed: $(tail -n1 "$scratch/empty.log")"
    return
  fi
  local problems
  problems=$(python3 - "$results" "$empty" <<'EOF'
import sys
import xml.etree.ElementTree as ET
results, empty = sys.argv[1:]
# The tests whose work is to see that every shipped file is there.
looking = {"GaugeList.EveryListedGaugeIsBuiltAndShipped", "ShippedBitmaps.FilesArePresent"}
failed, other = set(), []
for case in ET.parse(results).iter("testcase"):
    name = f"{case.get('classname')}.{case.get('name')}"
    for outcome in [*case.findall("failure"), *case.findall("skipped")]:
        failed.add(name)
        message = outcome.get("message") or ""
        if empty not in message and "run make" not in message:
            other.append(f"{name} ({' '.join(message.split())[:160]})")
problems = []
if missing := sorted(looking - failed):
    problems.append("passed without the shipped files: " + ", ".join(missing))
if other:
    problems.append(f"{len(other)} failed for another reason than the missing files: " + "; ".join(other[:3]))
print("; ".join(problems))
EOF
  )
  [[ $? -eq 0 && -z $problems ]] && record SuiteFailsWithoutShippedFiles 0 ||
    record SuiteFailsWithoutShippedFiles 1 "${problems:-the check of the results did not run}"
}

# The sources as tools/format.sh lays them out; the files it names are the ones to run it on.
sources_laid_out() {
  local said
  said=$(tools/format.sh --check 2>&1)
  [[ $? -eq 0 ]] && record SourcesFollowTheFormat 0 || record SourcesFollowTheFormat 1 "$(echo "$said" | tr '\n' ' ')"
}

echo "== the build and the release =="
reproducible_module
reproducible_release
release_contents
suite_without_shipped_files
sources_laid_out
{
  echo "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  echo "<testsuites tests=\"${#cases[@]}\" failures=\"$failures\" disabled=\"0\" errors=\"0\" name=\"Release\">"
  echo "<testsuite name=\"Release\" tests=\"${#cases[@]}\" failures=\"$failures\" disabled=\"0\" errors=\"0\">"
  printf '%s\n' "${cases[@]}"
  echo "</testsuite>"
  echo "</testsuites>"
} > "$results/release.xml"
rm -rf "$scratch"
[[ $failures -eq 0 ]]
