#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses it as a user would: the
# consumer example through find_package(bcross) and through pkg-config, the
# Python module from the prefix's site-packages, the manual pages; then the
# Python package as pip and `python -m build` make it offline, its wheel in a
# venv with the module's tests run against it from outside the source tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for page in bcross.1 bcross-calc.1; do
  test -f "$prefix/share/man/man1/$page"
done
"$prefix/bin/bcross-calc" prob wiener -A 1 -B 2 -C 1 >/dev/null
for completion in bash-completion/completions/bcross-calc zsh/site-functions/_bcross-calc \
  fish/vendor_completions.d/bcross-calc.fish; do
  test -s "$prefix/share/$completion"
done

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

# The wheel (setuptools driving the CMake build, no download), installed into
# a venv that sees Debian's numpy, pandas, dask and xarray.
python=/usr/bin/python3
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
"$python" -m build --no-isolation --wheel --outdir "$prefix/dist" "$top" >"$prefix/wheel.log" 2>&1 ||
  { cat "$prefix/wheel.log" >&2; exit 1; }
"$python" -m venv --system-site-packages "$prefix/venv"
"$prefix/venv/bin/python" -m pip install -q --no-index --no-deps "$prefix"/dist/bcross-*.whl
(
  cd "$prefix"
  "$prefix/venv/bin/python" -c '
import sys, bcross
assert bcross.__file__.startswith(sys.prefix), bcross.__file__
print("wheel:", bcross.__file__, bcross.__version__)'
  "$prefix/venv/bin/python" -m bcross >/dev/null
  installed=$("$prefix/venv/bin/python" -c 'import bcross, os; print(os.path.dirname(bcross.__file__))')
  BCROSS_CALC="$build/calc/bcross-calc" PYTHONDONTWRITEBYTECODE=1 "$prefix/venv/bin/python" -m pytest -q \
    -p no:cacheprovider --rootdir "$prefix" --doctest-modules "$top/python/tests/bcross_test.py" \
    "$top/python/tests/numpy_test.py" "$top/python/tests/readme_test.py" \
    "$installed/__init__.py"
)
# pip from the source tree, as a user would.
"$python" -m venv --system-site-packages "$prefix/pip"
"$prefix/pip/bin/python" -m pip install -q --no-build-isolation --no-index --no-deps "$top" >"$prefix/pip.log" 2>&1 ||
  { cat "$prefix/pip.log" >&2; exit 1; }
(cd "$prefix" && "$prefix/pip/bin/python" -m bcross prob wiener 1 2 1 >/dev/null)
echo "installed package: OK"
