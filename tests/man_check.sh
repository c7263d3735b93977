#!/usr/bin/env bash
# view-steps' man pages as `man` shows them once installed: `man -L es view-steps` gives the
# Spanish page, with a man page's sections in Spanish, a Spanish date and Spanish names in
# its examples; in neither language is a paragraph broken mid-sentence.
set -euo pipefail
build=$1
tidy=$2  # man/tidy-man
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The page as man shows it; paragraphs() writes each paragraph of it on one line.
read_man() {
  env -u LANGUAGE LC_ALL=C.UTF-8 MANPATH="$work/prefix/share/man" MANWIDTH=80 man --nh --nj "$@" 2>/dev/null
}
paragraphs() { awk -v RS= '{ gsub(/[ \n]+/, " "); print }' "$1" >"$1.paragraphs"; }
read_man -L es view-steps >"$work/man-es"
sections=$(grep -E '^[[:upper:]]' "$work/man-es" | sed 1d)
[ "$sections" = "$(printf '%s\n' NOMBRE SINOPSIS DESCRIPCIÓN OPCIONES ARCHIVOS EJEMPLOS 'ESTADO DE SALIDA')" ] ||
  { echo "the Spanish man page's sections:"; echo "$sections"; exit 1; }
# What the Spanish help says after its options: how answers are checked and how a class is
# run as parts of DESCRIPCIÓN, the exit statuses as their own section.
awk '/^DESCRIPCIÓN$/ { d = 1 } /^OPCIONES$/ { d = 0 }
     d && /^ +Corrección de respuestas$/ { c = 1 } d && /^ +Una clase$/ { u = 1 }
     END { exit !(c && u) }' "$work/man-es" || { echo "DESCRIPCIÓN lacks its parts"; exit 1; }
grep -A1 '^ESTADO DE SALIDA$' "$work/man-es" >"$work/exit-es"
grep -q '^ *0 si todo ha ido bien;' "$work/exit-es" ||
  { echo "ESTADO DE SALIDA does not give the statuses"; exit 1; }
grep -q '^ *view-steps \[OPCIONES\] \[VIEW_FILE\]$' "$work/man-es" || { echo "no Spanish SINOPSIS"; exit 1; }
grep -Eq '^view-steps [0-9.]+ +[[:lower:]]+ de [0-9]{4} +VIEW-STEPS\(1\)$' "$work/man-es" ||
  { tail -1 "$work/man-es"; echo "the Spanish man page's date is not Spanish"; exit 1; }
grep -q 'view-steps check respuestas.txt ex7.view' "$work/man-es" || { echo "Spanish man page: examples not in Spanish"; exit 1; }
paragraphs "$work/man-es"
grep -q 'los totales que obtiene un alumno al multiplicar' "$work/man-es.paragraphs" || { echo "the Spanish man page breaks a paragraph"; exit 1; }
read_man view-steps >"$work/man-en"
sections=$(grep -E '^[[:upper:]]' "$work/man-en" | sed 1d)
[ "$sections" = "$(printf '%s\n' NAME SYNOPSIS DESCRIPTION OPTIONS FILES EXAMPLES 'EXIT STATUS')" ] ||
  { echo "the English man page's sections:"; echo "$sections"; exit 1; }
grep -A1 '^EXIT STATUS$' "$work/man-en" | grep -q '^ *0 done, 1 answers wrong or missing (check)' ||
  { echo "EXIT STATUS does not give the statuses"; exit 1; }
# Both pages as man -l renders them, with every warning groff and man give on.
for page in "$work/prefix/share/man/man1/view-steps.1" "$work/prefix/share/man/es/man1/view-steps.1"; do
  warnings=$(env -u LANGUAGE LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-ww man --warnings=all -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man -l $page warns:"; echo "$warnings"; exit 1; }
done
paragraphs "$work/man-en"
grep -q "the totals a student gets multiplying the steps" "$work/man-en.paragraphs" || { echo "the English man page breaks a paragraph"; exit 1; }

# tidy-man joins an indented line that ends mid-sentence to the paragraph after it, and only
# that: an indented line that ends a sentence, or ends the page, stays as it is.
cases=(
  '.IP|broken here|.PP|and goes on.' '.PP|broken here|and goes on.'
  '.IP|A whole sentence.|.PP|Another.' '.IP|A whole sentence.|.PP|Another.'
  '.IP|A list:|.PP|one' '.IP|A list:|.PP|one'
  '.PP|Text|.IP|the last line' '.PP|Text|.IP|the last line'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  tr '|' '\n' <<<"${cases[i]}" >"$work/in.1"
  "$tidy" "$work/in.1" "$work/out.1"
  [ "$(tr '\n' '|' <"$work/out.1")" = "${cases[i + 1]}|" ] ||
    { echo "tidy-man: ${cases[i]} gave $(tr '\n' '|' <"$work/out.1")"; exit 1; }
done
echo "man pages ok"
