#!/usr/bin/python3
# Rebuilds assets/Fonts/Anton-Regular.ttf and assets/Fonts/OFL.txt from the npm package
# @fontsource/anton, which ships the family only as WOFF/WOFF2 subsets (latin, latin-ext,
# vietnamese). The subsets are decompressed and merged into one TrueType file.
# Needs npm and Debian's python3-fonttools + python3-brotli; run with /usr/bin/python3.
# The build never runs this: the TTF is committed.
import os
import subprocess
import sys
import tarfile
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

PACKAGE = "@fontsource/anton@5.3.0"
SUBSETS = ["latin", "latin-ext", "vietnamese"]  # latin first: its glyphs keep their names

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(REPO, "assets", "Fonts")


def main():
    with tempfile.TemporaryDirectory(prefix="anton_") as tmp:
        subprocess.run(["npm", "pack", PACKAGE, "--silent"], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL)
        tgz = [f for f in os.listdir(tmp) if f.endswith(".tgz")][0]
        with tarfile.open(os.path.join(tmp, tgz)) as tar:
            tar.extractall(tmp, filter="data") if sys.version_info >= (3, 12) else tar.extractall(tmp)
        files = os.path.join(tmp, "package", "files")

        plain = []
        for subset in SUBSETS:
            font = TTFont(os.path.join(files, f"anton-{subset}-400-normal.woff2"))
            font.flavor = None
            font.recalcTimestamp = False
            path = os.path.join(tmp, f"{subset}.ttf")
            font.save(path, reorderTables=True)
            plain.append(path)

        merged = Merger().merge(plain)
        # Keep the file byte-identical between runs: the merger stamps "now" into head,
        # so the dates of the upstream latin subset are put back.
        upstream = TTFont(plain[0])["head"]
        merged.recalcTimestamp = False
        merged["head"].created = upstream.created
        merged["head"].modified = upstream.modified
        os.makedirs(OUT_DIR, exist_ok=True)
        merged.save(os.path.join(OUT_DIR, "Anton-Regular.ttf"))

        with open(os.path.join(tmp, "package", "LICENSE"), "rb") as src:
            licence = src.read()
        with open(os.path.join(OUT_DIR, "OFL.txt"), "wb") as dst:
            dst.write(licence)

    check = TTFont(os.path.join(OUT_DIR, "Anton-Regular.ttf"))
    print(f"Anton-Regular.ttf: family '{check['name'].getDebugName(1)}', "
          f"{len(check.getGlyphOrder())} glyphs, {len(check.getBestCmap())} code points")


if __name__ == "__main__":
    main()
