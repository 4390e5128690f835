#!/usr/bin/env python3
"""Lays out the release and zips it the same way wherever and whenever it is built.

  release.py --name NAME-VERSION --gauges DIR --preview DIR --panel DIR --texts DIR --catalogue DIR --out DIR

Writes OUT/NAME-VERSION/ (Gauges/*.gau; Preview/ with bench.exe, the sound stand-in, the values
the preview starts from and the licence of the fonts bench.exe holds; panel/, Catalogue/,
"Preview panel.bat", "Install into aircraft.bat", INSTALL.txt, LICENSE.txt and SHA256SUMS, the
sum of every other file), OUT/NAME-VERSION.zip holding that folder, and OUT/SHA256SUMS with the
zip's sum. Text files a simmer opens in Notepad (.txt, .cfg) and the batch files, which cmd.exe
reads, get CRLF line ends. The zip's entries are in the order of their paths, each with one fixed time and
fixed attributes, so the same files give the same bytes.
"""
import argparse
import hashlib
import shutil
import sys
import zipfile
from pathlib import Path

ENTRY_TIME = (2026, 1, 1, 0, 0, 0)
CRLF_SUFFIXES = {".txt", ".cfg", ".bat"}
# bench.exe, and beside it, where the modules' search for the sound module finds it first,
# the project's stand-in for it (no sound); the values its serve starts from (cruise.txt,
# bench.exe's default); the licence texts of the fonts compiled into it.
PREVIEW_FILES = ("bench.exe", "GaugeSound.dll", "cruise.txt", "fonts-LICENSE.txt")
TOP_TEXTS = ("INSTALL.txt", "LICENSE.txt", "Preview panel.bat", "Install into aircraft.bat")


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def files_of(folder, pattern="*"):
    found = sorted(p for p in Path(folder).glob(pattern) if p.is_file())
    if not found:
        raise SystemExit(f"release.py: no files {pattern} in {folder}: run make first")
    return found


def lay_out(args):
    """Every file of the release: its path in the folder, and its bytes."""
    contents = {}
    for gau in files_of(args.gauges, "*.gau"):
        contents[f"Gauges/{gau.name}"] = gau.read_bytes()
    for name in PREVIEW_FILES:
        file = Path(args.preview) / name
        if not file.is_file():
            raise SystemExit(f"release.py: no {name} in {args.preview}: run make first")
        contents[f"Preview/{name}"] = file.read_bytes()
    for item in files_of(args.panel):
        contents[f"panel/{item.name}"] = item.read_bytes()
    for item in sorted(p for p in Path(args.catalogue).rglob("*") if p.is_file()):
        contents[f"Catalogue/{item.relative_to(args.catalogue).as_posix()}"] = item.read_bytes()
    for text in TOP_TEXTS:
        contents[text] = (Path(args.texts) / text).read_bytes()
    for path in contents:
        if Path(path).suffix in CRLF_SUFFIXES:
            contents[path] = crlf(contents[path])
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {path}\n" for path, data in sorted(contents.items()))
    contents["SHA256SUMS"] = sums.encode()
    return contents


def write_zip(zip_path, folder_name, contents):
    with zipfile.ZipFile(zip_path, "w") as archive:
        for path in sorted(contents):
            entry = zipfile.ZipInfo(f"{folder_name}/{path}", date_time=ENTRY_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # attributes as a Windows archiver writes them
            entry.external_attr = 0x20  # an ordinary file
            archive.writestr(entry, contents[path], compresslevel=9)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("name", "gauges", "preview", "panel", "texts", "catalogue", "out"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    folder = out / args.name
    contents = lay_out(args)
    if folder.exists():
        shutil.rmtree(folder)
    for path, data in contents.items():
        target = folder / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    zip_path = out / f"{args.name}.zip"
    partial = zip_path.with_suffix(".zip.partial")
    write_zip(partial, args.name, contents)
    partial.replace(zip_path)  # a failed run leaves no zip that looks whole
    digest = hashlib.sha256(zip_path.read_bytes()).hexdigest()
    (out / "SHA256SUMS").write_text(f"{digest}  {zip_path.name}\n")
    print(f"  {zip_path}  ({zip_path.stat().st_size} bytes, {len(contents)} files; its sum in {out / 'SHA256SUMS'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
