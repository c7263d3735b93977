#!/usr/bin/env python3
"""Fails, naming file and line, when a test names a fixed path in the machine's temporary
folder: a second run of the suite beside this one would write the same file. Each test
process has a folder of its own (private_tmp.cpp): tests put their files there, through
testing::TempDir(), mkdtemp or mktemp -d, or node's os.tmpdir() with mkdtempSync.

  private_files_check.py TESTS_DIR
"""
import pathlib
import re
import sys

# "/tmp" or "/var/tmp" as the start of a path in any language the tests are written in.
FIXED = re.compile(r'''(?<![\w.$])/(?:var/)?tmp(?:/|\b)''')
SOURCES = {'.cpp', '.h', '.js', '.sh', '.py', '.txt', '.cmake'}


def fixed_paths(root):
    me = pathlib.Path(__file__).resolve()
    for path in sorted(root.rglob('*')):
        if not path.is_file() or path.resolve() == me or 'node_modules' in path.parts:
            continue
        if path.suffix not in SOURCES and path.name != 'CMakeLists.txt':
            continue
        for number, line in enumerate(path.read_text(errors='replace').splitlines(), 1):
            if FIXED.search(line):
                yield f'{path.relative_to(root)}:{number}: {line.strip()}'


def main():
    # The pattern itself, on what it must and must not find.
    assert all(FIXED.search(t) for t in ['"/tmp/rule.txt"', "'/var/tmp'", 'cd /tmp &&'])
    assert not any(FIXED.search(t) for t in ['os.tmpdir()', 'build/tmp/x', '$TMPDIR/x'])
    root = pathlib.Path(sys.argv[1])
    found = list(fixed_paths(root))
    for line in found:
        print(line)
    if found:
        print('a test names a fixed temporary path: use a folder of its own', file=sys.stderr)
        return 1
    print('no test names a fixed temporary path')
    return 0


if __name__ == '__main__':
    sys.exit(main())
