#!/usr/bin/env bash
# Builds as needed what the README shows (the interactive program, the
# calculator bcross-calc with its shell completion, the Python module in
# build/python), then starts the interactive program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/prerequisites.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The targets this configuration has (a build without the single engine has
# no interactive program; one without Python no module).
available=$(cmake --build "$top/build" --target help)
targets=()
for target in bcross bcross-calc bcross-calc-completion bcross_python; do
  grep -q "^$target:" <<<"$available" && targets+=("$target")
done
cmake --build "$top/build" --target "${targets[@]}" >/dev/null
exec "$top/build/console/bcross"
