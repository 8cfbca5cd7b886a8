#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses it as a user would: the
# consumer example through find_package(bcross) and through pkg-config, the
# Python module from the prefix's site-packages, the manual pages.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for page in bcross.1 bcross-calc.1; do
  test -f "$prefix/share/man/man1/$page"
done
"$prefix/bin/bcross-calc" prob wiener -A 1 -B 2 -C 1 >/dev/null

cmake -S "$top/examples/consumer" -B "$prefix/consumer-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer-cmake" >/dev/null
"$prefix/consumer-cmake/consumer"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++20 "$top/examples/consumer/main.cpp" $(pkg-config --cflags --libs bcross) \
  -o "$prefix/consumer-pkg-config"
cmp <("$prefix/consumer-pkg-config") <("$prefix/consumer-cmake/consumer")

package=$(find "$prefix" -path '*-packages/bcross/__init__.py' -printf '%h\n')
PYTHONPATH=$(dirname "$package") /usr/bin/python3 -c '
import sys, bcross
assert bcross.__file__.startswith(sys.argv[1]), bcross.__file__
print("python:", bcross.__file__, bcross.prob("wiener", 1, 2, [1, 2]))
' "$prefix"
echo "installed package: OK"
