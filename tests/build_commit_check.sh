#!/usr/bin/env bash
# view-steps --version names the commit it was built from, read when it is built: in a copy
# of the sources made a git repository of its own, a commit made after CMake configured is
# named by the next build, which compiles nothing but the commit's source, and a build at
# the same commit compiles nothing; sources that are no checkout of their own (a tarball,
# here unpacked inside another repository) and a machine without git name no commit.
# Only the command is built, without the tests.
# Usage: tests/build_commit_check.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
command -v git >/dev/null || { echo "no git: nothing to check"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LANGUAGE LC_ALL LC_MESSAGES LANG
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test
export GIT_COMMITTER_EMAIL=test@localhost GIT_CONFIG_NOSYSTEM=1 HOME=$work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The sources as they are now, without their build folders and git's own files.
mkdir "$work/outer" "$work/outer/sources"
tar -C "$src" --exclude='./build*' --exclude=./web/node_modules --exclude=./.git -cf - . |
  tar -C "$work/outer/sources" -xf -
sources=$work/outer/sources
git -C "$sources" init -q
git -C "$sources" add -A
git -C "$sources" commit -q -m first
cmake -S "$sources" -B "$work/build" -DBUILD_TESTING=OFF >/dev/null
build() { cmake --build "$work/build" --target view-steps -j4 2>&1; }
version() { "$work/build/command/view-steps" --version; }
expected() { printf 'view-steps %s\n' "$(sed -n 's/^project(house_viewer VERSION \([0-9.]*\).*/\1/p' "$sources/CMakeLists.txt")"; }
build >/dev/null

first=$(git -C "$sources" rev-parse HEAD)
[ "$(version)" = "$(expected)
built from commit ${first:0:12}" ] || fail "the first build: $(version)"

# A commit after the configuration: the next build names it, compiling the commit's source
# alone; once more at the same commit, nothing is compiled or linked.
git -C "$sources" commit -q --allow-empty -m second
second=$(git -C "$sources" rev-parse HEAD)
[ "$first" != "$second" ] || fail "the second commit is the first"
log=$(build)
[ "$(version)" = "$(expected)
built from commit ${second:0:12}" ] || fail "after a commit, without configuring: $(version)"
compiled=$(grep -o 'Building CXX object [^ ]*' <<<"$log" | sed 's/Building CXX object //' || true)
[ "$compiled" = "command/CMakeFiles/view-steps.dir/build_commit.cpp.o" ] ||
  fail "after a commit the build compiled: ${compiled:-nothing}"
log=$(build)
if grep -E 'Building|Linking' <<<"$log"; then fail "a build at the same commit did work again"; fi

# A machine without git: every program but git, and no commit named.
mkdir "$work/bin"
for dir in /usr/local/bin /usr/bin /bin; do
  for program in "$dir"/*; do
    name=${program##*/}
    [ "$name" = git ] || [ -e "$work/bin/$name" ] || ln -s "$program" "$work/bin/$name"
  done
done
PATH=$work/bin build >/dev/null
[ "$(version)" = "$(expected)" ] || fail "without git: $(version)"

# A tarball: the sources no repository of their own, unpacked inside another's folder.
rm -rf "$sources/.git"
git -C "$work/outer" init -q
git -C "$work/outer" commit -q --allow-empty -m outer
build >/dev/null
[ "$(version)" = "$(expected)" ] || fail "sources inside another repository: $(version)"

[ "$failures" -eq 0 ] || exit 1
echo "the commit named as built: after a commit, without git, from a tarball"
