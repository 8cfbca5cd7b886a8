#!/usr/bin/env bash
# The cross build for aarch64 (preset aarch64: Debian's g++-aarch64-linux-gnu,
# the tests under qemu-user), then the double-precision engine's values on
# aarch64 against this machine's: the worst relative difference per table.
# The native values come from the build in BUILD_DIR (default build/, made
# by scripts/test.sh), configured here if it is not there yet.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
native=${BUILD_DIR:-$top/build}
cross=$top/build-aarch64
cd "$top"
"$top/scripts/prerequisites.sh"
[ -f "$native/CMakeCache.txt" ] ||
  cmake -S "$top" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" --target precise_values
mkdir -p "$cross"
"$native/tests/arch/precise_values" >"$cross/native-values.txt"

cmake --preset aarch64 -DBCROSS_NATIVE_VALUES="$cross/native-values.txt" >/dev/null
cmake --build --preset aarch64
skipped="the benchmarks, the Python module (no Python for the target)"
[ -x "$cross/calc/bcross-calc" ] || skipped+=", bcross-calc (no libcsv for the target)"
echo "aarch64: without the single-precision engine and the console program; not built: $skipped"
ctest --preset aarch64 -j "$(nproc)"

# The comparison once more, for its table (the test above checks it).
emulator=$(sed -n 's/^BCROSS_QEMU_AARCH64:FILEPATH=//p' "$cross/CMakeCache.txt")
echo "aarch64 against $(uname -m): the double-precision engine over its reference tables"
"$emulator" -L /usr/aarch64-linux-gnu "$cross/tests/arch/precise_values" --against "$cross/native-values.txt"
