#!/usr/bin/env bash
# The command lines of the guides and the earlier tests, written the way they were before
# view-steps had subcommands, give the same bytes (stdout, stderr, every file written) and
# the same exit status as they did: teachers' scripts keep working.
# Usage: tests/old_spellings.sh VIEW_STEPS_DIR EXAMPLES_DIR [record]
# With "record" the expected bytes (tests/old_spellings/expected) are written anew.
set -uo pipefail
bin=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cases=$here/old_spellings/cases
expected=$here/old_spellings/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$PATH" LANGUAGE=en LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DISPLAY COLUMNS

# The files every case starts from, in a folder of its own.
fixtures() {
  cp "$examples"/*.view .
  printf 'id,name\nana,Ana Ruiz\nbruno,Bruno Díaz\n' >roster.csv
  printf 'Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n' >answers.txt
  printf 'Paso 1 T =\n1 0 0 -15\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n' >wrong.txt
  mkdir answers
  cp answers.txt answers/ana.txt
  printf 'Paso 1 T =\n1 0 x -16\n' >answers/bruno.txt
}

n=0
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  n=$((n + 1))
  dir=$work/case$n
  mkdir "$dir"
  (cd "$dir" && fixtures)
  find "$dir" -type f | sort >"$work/before"
  (cd "$dir" && bash -c "$line" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  {
    echo "### $line"
    echo "status $status"
    echo "--- stdout"; cat "$work/out"
    echo "--- stderr"; cat "$work/err"
    echo "--- files"
    (cd "$dir" && find . -type f | sort | comm -13 <(sed "s|^$dir|.|" "$work/before") - | while read -r f; do
       case $f in
         *.pdf | *.xlsx) echo "$f written" ;;  # these carry the moment they were made
         *) echo "$(sha256sum <"$f" | cut -c1-16) $f" ;;
       esac
     done)
  } >>"$work/got"
done <"$cases"

if [ "${3:-}" = record ]; then
  cp "$work/got" "$expected"
  echo "recorded $n cases"
  exit 0
fi
diff -u "$expected" "$work/got" >"$work/diff" || { head -200 "$work/diff"; exit 1; }
echo "$n old spellings as before"
