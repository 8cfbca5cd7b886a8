#!/usr/bin/env bash
# Builds as needed, then runs every test. With BUILD_DIR and extra CMake
# arguments (for example -DBCROSS_SANITIZE=ON) it builds elsewhere.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/prerequisites.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
