#!/usr/bin/env bash
# Throughput and memory of a batch: N requests of one family through
# bcross-calc batch, timed for each number of jobs, with the CPU time and the
# peak resident set size.
#   calc/throughput.sh BUILD_DIR [N] [FAMILY...]
#   JOBS="1 4 15" calc/throughput.sh build 1000000 cheap
# Families: cheap (wiener, window from 0: one closed form each), late (line2
# on a late window with D = 0: a quadrature whose integrand sums the image
# series), costly (line2 solved for D on a late window: a bisection of such
# quadratures) and json (the cheap requests written as JSON).
# JOBS: the numbers of jobs to time (default: 1 and the cores available).
set -euo pipefail
exe="$1/calc/bcross-calc"
n=${2:-100000}
families=("${@:3}")
((${#families[@]})) || families=(cheap costly)
read -r -a jobs <<< "${JOBS:-1 $(nproc)}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for family in "${families[@]}"; do
  awk -v n="$n" -v family="$family" 'BEGIN {
    print "kind,for,A,B,C,D,P"
    for (i = 0; i < n; i++) {
      b = 0.5 + (i % 1000) / 1000
      if (family == "late") printf "line2,,0.5,%.3f,1,0,\n", 0.5 + b
      else if (family == "costly") printf "line2,D,0.5,%.3f,1,,0.6\n", 0.5 + b
      else printf "wiener,,0,%.3f,1,,\n", b
    }
  }' > "$work/$family.csv"
  format=csv
  [ "$family" = json ] && format=json
  for j in "${jobs[@]}"; do
    /usr/bin/time -f "%e %U %M" -o "$work/time" \
      "$exe" --engine single batch --jobs "$j" --format "$format" "$work/$family.csv" > "$work/out" 2> "$work/err" || true
    read -r seconds user rss < "$work/time"
    records=$(wc -l < "$work/out")
    [ "$format" = csv ] && records=$((records - 1))
    failed=$(sed -n 's/^bcross-calc: \([0-9]*\) of .* requests failed.*/\1/p' "$work/err")
    awk -v f="$family" -v j="$j" -v n="$records" -v s="$seconds" -v u="$user" -v r="$rss" \
        -v e="${failed:-0}" 'BEGIN {
      printf "%-7s jobs %3d %8d requests %7.2f s %10.0f requests/s  CPU %7.2f s  max RSS %7d KiB  failed %d\n",
             f, j, n, s, (s > 0 ? n / s : 0), u, r, e }'
  done
done
