#!/usr/bin/env bash
# A newcomer on a bare Debian 12: a minimal root made by debootstrap, the sources copied in,
# then the README's first command, script/run, with no display. It must install what running
# needs and nothing of the test or page tools (no browser, no emscripten, no valgrind, no
# GoogleTest), build both programs, draw the window's picture, and leave the README's student
# session working as written. With FRESH_MACHINE_FULL=1, script/test then runs in the same
# root, installing the rest, and must pass (half an hour; by hand, not in the suite).
#   tests/fresh_machine.sh SOURCE_DIR
# Needs root and debootstrap; exits 77 (skipped) without them.
set -euo pipefail
src=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null || { echo "needs root and debootstrap"; exit 77; }

work=$(mktemp -d)
root="$work/root"
mounted=()
cleanup() {
  set +e
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}"; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; exit 1; }
for fs in proc sys dev dev/pts; do
  mount --bind "/$fs" "$root/$fs"
  mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The sources as a clone has them: the files git knows, committed or not, and no build.
mkdir "$root/src"
(cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} echo {} |
   while read -r file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
   tar --null -T - -cf -) | tar -C "$root/src" -xf -

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
# What the installed packages take, in MB, as dpkg counts it (apt's cache of .debs aside).
installed_mb() { in_root dpkg-query -W -f='${Installed-Size}\n' | awk '{s += $1} END {print int(s / 1024)}'; }
before=$(installed_mb)
if ! in_root bash -c 'cd /src && script/run' >"$work/run.out" 2>"$work/run.err"; then
  tail -40 "$work/run.err"
  echo "script/run failed on a bare system"
  exit 1
fi
after=$(installed_mb)
built=$(du -sm "$root/src/build" | cut -f1)

# The picture's path is the last line, and the file a PNG of the window.
picture=$(tail -1 "$work/run.out")
file "$root$picture" | grep -q 'PNG image data' || { echo "no picture: $picture"; tail "$work/run.err"; exit 1; }
grep -q '^Transformacion Total $' "$work/run.out" || { echo "no reports from the viewer"; exit 1; }

# Nothing of the test or page tools came with it.
for package in emscripten chromium firefox-esr valgrind libgtest-dev clang texlive-latex-base nodejs; do
  if in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "script/run installed $package, which running does not need"
    exit 1
  fi
done

# The README's student session, as written, right after script/run.
session=$(in_root bash -c 'cd /src && build/command/view-steps examples/above.view | tail -4')
expected=$(sed -n '/^\$ build\/command\/view-steps examples\/above.view | tail -4/,/^\$/p' "$src/README.md" |
           sed '1d;$d')
[ "$session" = "$expected" ] || { echo "the README's session printed:"; echo "$session"; echo "not:"; echo "$expected"; exit 1; }

echo "script/run on a bare Debian 12: $((after - before)) MB installed, $built MB built, the picture drawn"

if [ "${FRESH_MACHINE_FULL:-}" = 1 ]; then
  in_root bash -c 'cd /src && script/test' >"$work/test.out" 2>&1 || { tail -40 "$work/test.out"; exit 1; }
  tail -3 "$work/test.out"
fi
