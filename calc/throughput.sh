#!/usr/bin/env bash
# Throughput and memory of a batch: N requests of one family through
# bcross-calc batch, timed, with the peak resident set size.
#   calc/throughput.sh BUILD_DIR [N] [FAMILY...]
# Families: cheap (wiener, window from 0: one closed form each) and costly
# (line2 on a late window with D = 0: a quadrature whose integrand sums the
# full image series).
set -euo pipefail
exe="$1/calc/bcross-calc"
n=${2:-100000}
families=("${@:3}")
((${#families[@]})) || families=(cheap costly)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for family in "${families[@]}"; do
  awk -v n="$n" -v family="$family" 'BEGIN {
    print "kind,A,B,C,D"
    for (i = 0; i < n; i++) {
      b = 0.5 + (i % 1000) / 1000
      if (family == "cheap") printf "wiener,0,%.3f,1,\n", b
      else printf "line2,0.5,%.3f,1,0\n", 0.5 + b
    }
  }' > "$work/$family.csv"
  /usr/bin/time -f "%e %M" -o "$work/time" "$exe" batch "$work/$family.csv" > "$work/out" || true
  read -r seconds rss < "$work/time"
  lines=$(($(wc -l < "$work/out") - 1))
  failed=$(awk -F, 'NR > 1 && $NF != "" { c++ } END { print c + 0 }' "$work/out")
  awk -v f="$family" -v n="$lines" -v s="$seconds" -v r="$rss" -v e="$failed" 'BEGIN {
    printf "%-7s %7d requests %8.2f s %10.0f requests/s  max RSS %6d KiB  failed %d\n",
           f, n, s, (s > 0 ? n / s : 0), r, e }'
done
