#!/usr/bin/env bash
# The install rule and the Debian package: house-viewer and view-steps land in bin/ with
# the window module, view-steps' man pages (English and Spanish) and its Spanish catalog;
# the package holds them under /usr and declares the libraries they run on.
set -euo pipefail
build=$1
examples=$2
web=${3:-}  # the web page, when script/web has built it
work=$(mktemp -d)
# English unless a check asks for Spanish, whatever the machine's language.
unset LANGUAGE LC_ALL LC_MESSAGES LANG
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/house-viewer bin/view-steps; do
  test -x "$work/prefix/$file" || { echo "no $file after install"; exit 1; }
done
module=$(find "$work/prefix" -name view-steps-window.so)
[ -n "$module" ] || { echo "no window module after install"; exit 1; }
test -s "$work/prefix/share/man/man1/view-steps.1" || { echo "no man page after install"; exit 1; }
grep -q 'method' "$work/prefix/share/man/man1/view-steps.1" || { echo "man page lacks --method"; exit 1; }
grep -q '^\.SH NOMBRE' "$work/prefix/share/man/es/man1/view-steps.1" || { echo "no Spanish man page after install"; exit 1; }
test -s "$work/prefix/share/locale/es/LC_MESSAGES/view-steps.mo" || { echo "no Spanish catalog after install"; exit 1; }

# Installed, they run: with no display the viewer stops and says so, in Spanish too from
# the installed catalog...
if env -u DISPLAY "$work/prefix/bin/house-viewer" 2>"$work/err"; then
  echo "house-viewer ran with no display"; exit 1
fi
grep -qx "house-viewer needs an X display: cannot open display (DISPLAY is not set)" "$work/err" ||
  { cat "$work/err"; exit 1; }
if env -u DISPLAY LANGUAGE=es "$work/prefix/bin/house-viewer" 2>"$work/err"; then
  echo "house-viewer ran with no display"; exit 1
fi
grep -q "^house-viewer necesita una pantalla X: " "$work/err" || { cat "$work/err"; exit 1; }
# ...view-steps prints the reports, and finds its window module from bin/ (the module's
# display check answers, not a failure to load, when there is no display).
"$work/prefix/bin/view-steps" "$examples/house.view" >"$work/reports"
grep -q '^Transformacion Total $' "$work/reports" || { echo "installed view-steps printed no total"; exit 1; }
if env -u DISPLAY "$work/prefix/bin/view-steps" --show 2>"$work/err" >/dev/null; then
  echo "view-steps --show ran with no display"; exit 1
fi
grep -qx -- "--show needs an X display: cannot open display (DISPLAY is not set)" "$work/err" ||
  { cat "$work/err"; exit 1; }
# ...and speaks Spanish when asked, from the catalog installed under share/locale.
LANGUAGE=es "$work/prefix/bin/view-steps" --help >"$work/help"
grep -q '^Uso: view-steps \[OPCIONES\]' "$work/help" || { head -3 "$work/help"; exit 1; }
"$work/prefix/bin/view-steps" --help >"$work/help"
grep -q '^Usage: view-steps \[OPTIONS\]' "$work/help" || { head -3 "$work/help"; exit 1; }

# The bash completion, installed where bash-completion loads it, completes the commands.
completion=$work/prefix/share/bash-completion/completions/view-steps
mkdir "$work/empty"
offered=$(cd "$work/empty" && bash -c '. "$1"; COMP_WORDS=(view-steps gr); COMP_CWORD=1; _view_steps; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$offered" = grade ] || { echo "the installed completion offers \"$offered\" for gr"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null 2>&1)
deb=$(ls "$work/package"/house-viewer_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in '\./usr/bin/house-viewer$' '\./usr/bin/view-steps$' '/view-steps/view-steps-window\.so$' \
            '/view-steps/view-steps-sheet\.so$' '/view-steps/view-steps-explorer\.so$' \
            '/view-steps/view-steps-xlsx\.so$' '/view-steps/view-steps-documents\.so$' \
            '\./usr/share/man/man1/view-steps\.1' '\./usr/share/man/es/man1/view-steps\.1' \
            '\./usr/share/bash-completion/completions/view-steps$' \
            '\./usr/share/locale/es/LC_MESSAGES/view-steps\.mo$'; do
  grep -q "$path" <<<"$contents" || { echo "package lacks $path"; echo "$contents"; exit 1; }
done
# The page goes with the package only when it was built first: then all of its files.
if [ -n "$web" ] && [ -f "$web/index.html" ]; then
  for file in index.html style.css page.js view-steps-core.js messages.js first-reports.js; do
    grep -q "\./usr/share/view-steps/web/$file\$" <<<"$contents" || { echo "package lacks the page's $file"; exit 1; }
  done
fi
depends=$(dpkg-deb -f "$deb" Depends)
# The C library, freeglut, OpenGL through the vendor-neutral dispatch libraries, Cairo.
for library in libc6 libglut3.12 libopengl0 libglx0 libcairo2; do
  [[ ", $depends" == *", $library"* ]] || { echo "Depends lacks $library: $depends"; exit 1; }
done
echo "package ok: $(basename "$deb"), Depends: $depends"
