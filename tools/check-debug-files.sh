#!/usr/bin/env bash
# Checks the binaries of a release file's tree against their debug files (tools/package.sh
# writes them into dist-debug/): each binary (.so, .clap, a Windows .vst3 DLL, orvo-render)
# holds no symbol table and no debug data; its .gnu_debuglink names TREE's path of it with
# .debug added, in FOLDER, with that file's CRC; an ELF binary and its debug file carry the
# same build ID, and FOLDER/.build-id leads to the file.
#   check-debug-files.sh TREE FOLDER
set -euo pipefail
[ $# = 2 ] || { echo "usage: check-debug-files.sh TREE FOLDER" >&2; exit 2; }
exec /usr/bin/python3 - "$@" <<'PYTHON'
import os, struct, subprocess, sys, tempfile, zlib

tree, folder = sys.argv[1:3]

def sections(data):
    """Section names of an ELF or PE file, and for PE the COFF symbol count."""
    if data[:4] == b"\x7fELF":
        shoff, = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
        headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize) for i in range(shnum)]
        strtab = headers[shstrndx][4]
        names = [data[strtab + h[0]:data.index(b"\0", strtab + h[0])].decode() for h in headers]
        return "elf", {n: h for n, h in zip(names, headers)}, 0
    pe, = struct.unpack_from("<I", data, 0x3C)
    machine, count, _, symbols_at, symbols = struct.unpack_from("<HHIII", data, pe + 4)
    optional, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional
    result = {}
    for i in range(count):
        raw = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode()
        size, _, raw_size, raw_at = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        if raw.startswith("/"):  # a long name, in the string table after the symbols
            at = symbols_at + 18 * symbols + int(raw[1:])
            raw = data[at:data.index(b"\0", at)].decode()
        result[raw] = (0, 0, 0, 0, raw_at, raw_size)
    return "pe", result, symbols

def build_id(data, kind, names):
    if kind != "elf" or ".note.gnu.build-id" not in names:
        return None
    header = names[".note.gnu.build-id"]
    offset, size = header[4], header[5]
    namesz, descsz, _ = struct.unpack_from("<III", data, offset)
    return data[offset + 12 + (namesz + 3) // 4 * 4:][:descsz].hex()

failures = 0
binaries = []
for top, _, files in os.walk(tree, followlinks=True):
    for name in files:
        path = os.path.join(top, name)
        if name.endswith((".so", ".clap", ".vst3")) or name == "orvo-render":
            binaries.append(os.path.relpath(path, tree))
if not binaries:
    sys.exit(f"check-debug-files.sh: no binary in {tree}")
for relative in sorted(binaries):
    data = open(os.path.join(tree, relative), "rb").read()
    kind, names, symbols = sections(data)
    debug_path = os.path.join(folder, relative + ".debug")
    problems = []
    kept = [n for n in names if n.startswith(".debug_") or n in (".symtab", ".strtab")]
    if kept or symbols:
        problems.append(f"keeps {', '.join(kept) or ''}{f' {symbols} COFF symbols' if symbols else ''}")
    if ".gnu_debuglink" not in names:
        problems.append("has no .gnu_debuglink")
    elif not os.path.isfile(debug_path):
        problems.append(f"no debug file {debug_path}")
    else:
        header = names[".gnu_debuglink"]
        link = data[header[4]:header[4] + header[5]]
        linked = link[:link.index(b"\0")].decode()
        crc, = struct.unpack_from("<I", link, (len(linked) + 1 + 3) // 4 * 4)
        debug = open(debug_path, "rb").read()
        if linked != os.path.basename(debug_path):
            problems.append(f"names {linked}")
        if crc != zlib.crc32(debug):
            problems.append(f"the CRC {crc:08x} is not the debug file's {zlib.crc32(debug):08x}")
        if kind == "elf":
            debug_kind, debug_names, _ = sections(debug)
            ours, theirs = build_id(data, kind, names), build_id(debug, debug_kind, debug_names)
            if ours is None or ours != theirs:
                problems.append(f"build ID {ours} but the debug file's {theirs}")
            else:
                by_id = os.path.join(folder, ".build-id", ours[:2], ours[2:] + ".debug")
                if not os.path.exists(by_id) or not os.path.samefile(by_id, debug_path):
                    problems.append(f"no {by_id}")
            if ".symtab" not in debug_names:
                problems.append("its debug file has no symbol table")
        elif not sections(debug)[2]:
            problems.append("its debug file has no COFF symbols")
    print(f"    {'FAILED' if problems else 'ok'}: {relative}: "
          f"{'; '.join(problems) if problems else 'stripped, its debug file linked'}")
    failures += bool(problems)
sys.exit(1 if failures else 0)
PYTHON
