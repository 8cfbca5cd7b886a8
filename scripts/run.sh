#!/usr/bin/env bash
# Builds as needed, then starts the interactive program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/prerequisites.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target bcross >/dev/null
exec "$top/build/console/bcross"
