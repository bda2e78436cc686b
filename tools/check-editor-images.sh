#!/usr/bin/env bash
# Checks which Linux binaries carry the editor's images (resources/img/*.png): each binary
# that draws an editor holds every image, byte for byte; each one that draws none holds none
# of them, has no symbol of their look-up (Orvo::findResource) and links neither libpng nor
# FreeType.
#   check-editor-images.sh IMAGE_DIR with|without BINARY [with|without BINARY ...]
set -euo pipefail
[ $# -ge 3 ] && [ $(($# % 2)) = 1 ] ||
  { echo "usage: check-editor-images.sh IMAGE_DIR with|without BINARY ..." >&2; exit 2; }
exec /usr/bin/python3 - "$@" <<'PYTHON'
import glob, os, subprocess, sys

image_dir, pairs = sys.argv[1], sys.argv[2:]
images = {os.path.basename(p): open(p, "rb").read()
          for p in sorted(glob.glob(os.path.join(image_dir, "*.png")))}
if not images:
    sys.exit(f"no images in {image_dir}")
failures = 0
for kind, binary in zip(pairs[0::2], pairs[1::2]):
    data = open(binary, "rb").read()
    held = [name for name, image in images.items() if image in data]
    name = os.path.basename(binary)
    if kind == "with":
        missing = sorted(set(images) - set(held))
        ok = not missing
        detail = f"lacks {', '.join(missing)}" if missing else f"holds all {len(images)} images"
    elif kind == "without":
        symbols = subprocess.run(["readelf", "-W", "--syms", "--demangle", binary],
                                 capture_output=True, text=True, check=True).stdout
        needed = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True,
                                check=True).stdout
        found = held + (["Orvo::findResource"] if "Orvo::findResource" in symbols else []) + [
            library for library in ("libpng", "libfreetype")
            if f"[{library}" in needed]
        ok = not found
        detail = f"holds {', '.join(found)}" if found else "holds no image and no look-up"
    else:
        sys.exit(f"check-editor-images.sh: '{kind}' is neither with nor without")
    print(f"{'ok' if ok else 'FAILED'}: {name} ({kind} an editor): {detail}")
    failures += not ok
sys.exit(1 if failures else 0)
PYTHON
