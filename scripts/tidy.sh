#!/usr/bin/env bash
# clang-tidy's cognitive-complexity check (.clang-tidy: no function above 25)
# over the sources of calc/, api/, python/ and precise/, on the compile
# commands of a configured build (default ./build). Fails on a function above
# the threshold that scripts/tidy-known.txt does not list; the functions there
# exceed it today and are being broken up by their owners: one that now passes
# is named, so that its line can go.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cd "$top"
tidy=${CLANG_TIDY:-$(command -v clang-tidy || command -v clang-tidy-14 || true)}
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is missing (apt-get install -y clang-tidy)" >&2
  exit 2
fi
[ -f "$build/compile_commands.json" ] ||
  cmake -S "$top" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t files < <(git ls-files 'calc/*.cpp' 'api/*.cpp' 'python/*.cpp' 'precise/*.cpp' |
  grep -v '_test\.cpp$')
# "file function" for each function above the threshold.
found=$(printf '%s\n' "${files[@]}" |
  xargs -P "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" -n 1 "$tidy" -p "$build" --quiet 2>/dev/null |
  sed -n "s|^$top/\([^:]*\):[0-9]*:[0-9]*: .*function '\([^']*\)' has cognitive complexity.*|\1 \2|p" |
  sort -u || true)
known=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/tidy-known.txt | awk '{print $1, $2}' | sort -u)
new=$(comm -23 <(echo "$found") <(echo "$known") | sed '/^$/d')
gone=$(comm -13 <(echo "$found") <(echo "$known") | sed '/^$/d')
if [ -n "$gone" ]; then
  echo "tidy: now within the threshold (drop their lines from scripts/tidy-known.txt):" >&2
  echo "$gone" >&2
fi
if [ -n "$new" ]; then
  echo "tidy: functions above cognitive complexity 25:" >&2
  echo "$new" >&2
  exit 1
fi
