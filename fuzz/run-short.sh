#!/usr/bin/env bash
# Short fuzz runs for CI: installs clang and its libFuzzer runtime when they
# are missing, builds the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, and runs every
# target from its seed corpus for FUZZ_SECONDS (default 60) seconds, all at
# once. Fails when a target finds a crash, a sanitizer report, a mismatch or a
# hang; the input that caused it is left in $build/findings.
#
#   FUZZ_SECONDS   how long each target runs (default 60)
#   FUZZ_BUILD_DIR where to build (default build-fuzz at the top)
#   FUZZ_TARGETS   which targets (default all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"fuzz_line_reader fuzz_integer_field fuzz_real_field fuzz_output_fields fuzz_dialogs fuzz_batch fuzz_engine_invariants"}

"$top/scripts/prerequisites.sh"
install() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: $*" >&2
  $sudo apt-get update -qq >&2 || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >&2
}
command -v clang++ >/dev/null 2>&1 || install clang
major=$(clang++ -dumpversion | cut -d. -f1)
dpkg -s "libclang-rt-$major-dev" >/dev/null 2>&1 || install "libclang-rt-$major-dev"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBCROSS_FUZZ=ON -DBCROSS_SANITIZE=ON -DBCROSS_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

mkdir -p "$build/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
declare -A pids
for t in $targets; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  extra=()
  # A run of the whole dialog may hold many requests; a slow one is a hang.
  [ "$t" = fuzz_dialogs ] && extra=(-max_len=2048 -timeout=30)
  # A batch too: its requests are computed.
  [ "$t" = fuzz_batch ] && extra=(-max_len=4096 -timeout=30)
  # Each input is a few requests and their neighbours; no request may take
  # seconds.
  [ "$t" = fuzz_engine_invariants ] && extra=(-max_len=256 -timeout=10)
  "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
    -artifact_prefix="$build/findings/$t-" "${extra[@]}" "$work" "$top/fuzz/corpus/$t" \
    >"$build/findings/$t.log" 2>&1 &
  pids[$t]=$!
done
failed=0
for t in $targets; do
  if wait "${pids[$t]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/findings/$t.log")
    echo "$t: no finding in ${seconds}s (${runs:-?} runs)"
  else
    echo "$t: FINDING, see $build/findings/$t.log:" >&2
    grep -E 'ERROR|finding|runtime error|Test unit written' "$build/findings/$t.log" | head -20 >&2 || true
    failed=1
  fi
done
exit $failed
