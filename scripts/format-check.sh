#!/usr/bin/env bash
# Checks that every C++ source the project tracks is formatted as .clang-format
# says; with --fix, formats them in place. The generated reference tables are
# left as their scripts write them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format=${CLANG_FORMAT:-$(command -v clang-format || command -v clang-format-14 || true)}
if [ -z "$format" ]; then
  echo "format-check: clang-format is missing (apt-get install -y clang-format)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '/reference/')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
"$format" --dry-run --Werror "${files[@]}"
