#!/usr/bin/env bash
# The install rule and the Debian package: house-viewer lands in bin/, the package holds
# it under /usr/bin and declares the libraries it runs on.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/house-viewer" || { echo "no bin/house-viewer after install"; exit 1; }
# Installed, it runs: with no display it stops with GLUT's message.
if env -u DISPLAY "$work/prefix/bin/house-viewer" 2>"$work/err"; then
  echo "house-viewer ran with no display"; exit 1
fi
grep -q "failed to open display" "$work/err" || { cat "$work/err"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null 2>&1)
deb=$(ls "$work/package"/house-viewer_*.deb)
dpkg-deb -c "$deb" | grep -q '\./usr/bin/house-viewer$' || { dpkg-deb -c "$deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
# The C library, freeglut, and OpenGL through the vendor-neutral dispatch libraries.
for library in libc6 libglut3.12 libopengl0 libglx0; do
  [[ ", $depends" == *", $library"* ]] || { echo "Depends lacks $library: $depends"; exit 1; }
done
echo "package ok: $(basename "$deb"), Depends: $depends"
