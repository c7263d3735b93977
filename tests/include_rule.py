#!/usr/bin/env python3
"""Every room (top-level folder of sources) includes only rooms below it.

Reads the #include "..." lines of every C and C++ source under ROOT, finds the room that
holds each included header (the build includes by file name, so a header name belongs to
one room), and fails, naming the file and the include, when an include reaches a room its
row below does not allow. The rows run from the bottom up, as docs/layout.md tells them,
and a row may only name rooms above it in this list; a folder of sources that has no row
fails too, so that a new room is placed before it is used.
Usage: include_rule.py ROOT"""
import os
import re
import sys

# The rooms from the bottom up, each with the rooms below it that it may include.
ROOMS = [
    ("math", []),
    ("i18n", []),
    ("modules", ["math", "i18n"]),
    ("views", ["math", "i18n"]),
    ("explanation", ["math", "i18n", "views"]),
    ("output", ["i18n", "views"]),
    ("viewer", ["math", "i18n"]),
    ("drawing", ["math", "i18n"]),
    ("classroom", ["math", "i18n", "views"]),
    ("pictures", ["math", "i18n", "modules", "output", "drawing"]),
    ("command", ["math", "i18n", "modules", "views", "explanation", "output",
                 "viewer", "drawing", "classroom", "pictures"]),
    ("explorer", ["math", "i18n", "modules", "views", "explanation", "output", "drawing"]),
    ("web", ["math", "i18n", "views", "explanation", "viewer", "drawing", "classroom",
             "pictures", "explorer"]),
    ("tests", "every room below"),
    ("bench", "every room below"),
]

# Headers made at build time, with the room whose build makes them.
GENERATED = {"catalog_table.h": "i18n"}

SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {"node_modules"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def sources(folder):
    """The C and C++ files under folder, sorted."""
    found = []
    for path, folders, files in os.walk(folder):
        folders[:] = sorted(f for f in folders if f not in SKIPPED_FOLDERS)
        found += [os.path.join(path, f) for f in sorted(files) if f.endswith(SOURCE_ENDINGS)]
    return found


def problems(root):
    """Every include that runs up or sideways, every row that names a room not below it,
    and every folder of sources without a row; empty when the rule holds."""
    said = []
    order = [room for room, _ in ROOMS]
    allowed = {}
    for i, (room, rooms) in enumerate(ROOMS):
        if rooms == "every room below":
            rooms = order[:i]
        for other in rooms:
            if other not in order[:i]:
                said.append(f"the row of {room}/ names {other}/, which is not below it")
        allowed[room] = set(rooms)

    for entry in sorted(os.listdir(root)):
        folder = os.path.join(root, entry)
        if (entry in allowed or entry.startswith((".", "build")) or not os.path.isdir(folder)
                or not sources(folder)):
            continue
        said.append(f"{entry}/ holds sources but has no row in the rooms' table")

    files = [(room, path) for room in order for path in sources(os.path.join(root, room))]
    holders = {}
    for room, path in files:
        holders.setdefault(os.path.basename(path), set()).add(room)
    for name, room in GENERATED.items():
        holders.setdefault(name, set()).add(room)

    for room, path in files:
        shown = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            rooms = holders.get(os.path.basename(name), set())
            if room in rooms:
                continue  # the includer's own folder, searched first
            if not rooms:
                said.append(f'{shown}: "{name}" is in no room')
            elif len(rooms) > 1:
                said.append(f'{shown}: "{name}" is in more than one room: '
                            + ", ".join(sorted(r + "/" for r in rooms)))
            else:
                (holder,) = rooms
                if holder not in allowed[room]:
                    said.append(f'{shown}: includes "{name}" from {holder}/, which {room}/ '
                                "may not include")
    return said


def main():
    if len(sys.argv) != 2:
        print(__doc__.splitlines()[-1], file=sys.stderr)
        return 2
    said = problems(sys.argv[1])
    for line in said:
        print(line, file=sys.stderr)
    return 1 if said else 0


if __name__ == "__main__":
    sys.exit(main())
