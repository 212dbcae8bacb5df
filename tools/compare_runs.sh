#!/usr/bin/env bash
# Runs two builds of the program on the same generated inputs and counts the
# rows of each output file that differ.
#   tools/compare_runs.sh OLD_PROGRAM NEW_PROGRAM ROWS
# ROWS is the length of the response (even, up to 100,000): the input
# transform is a half-sided table of ROWS / 2 + 1 rows, the spectrum of a
# 0.1 s half-sine pulse; the transfer function is a 5 Hz oscillator with 5 %
# damping on a grid twice as fine.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 OLD_PROGRAM NEW_PROGRAM ROWS" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
rows=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sampled at 1000 Hz, the pulse's spectrum on 0 ... 500 Hz.
awk -v rows="$rows" 'BEGIN {
  half = rows / 2 + 1; pi = atan2(0, -1); df = 1000 / rows
  for (j = 0; j < half; j++) {
    re = 0; im = 0
    for (t = 0; t <= 100; t++) {
      x = sin(pi * t / 100); a = -2 * pi * j * t / rows
      re += x * cos(a); im += x * sin(a)
    }
    printf "%.6f %.6e %.6e\n", j * df, re / rows, im / rows
  }
}' > "$work/signal.txt"
awk -v rows="$rows" 'BEGIN {
  df = 500 / rows
  for (j = 0; j <= rows; j++) {
    w = j * df / 5; dr = 1 - w * w; di = 0.1 * w
    den = dr * dr + di * di
    printf "%.6f %.6e %.6e\n", j * df, (dr + di * di) / den, (di * dr - di) / den
  }
}' > "$work/transfer.txt"
echo "signal.txt 1 transfer.txt 1" > "$work/answers"

for build in old new; do
  mkdir "$work/$build"
  cp "$work/signal.txt" "$work/transfer.txt" "$work/answers" "$work/$build/"
  program=$old
  [ "$build" = new ] && program=$new
  # A completed run ends with status 1.
  status=0
  (cd "$work/$build" && setsid "$program" < answers > stdout) || status=$?
  if [ "$status" -ne 1 ]; then
    echo "$build: the run ended with status $status" >&2
    exit 1
  fi
done

cmp -s "$work/old/stdout" "$work/new/stdout" && echo "standard output: same" || echo "standard output: differs"
for file in fourier_response.txt inv_fourier.out real_inv.out; do
  differing=$(paste -d '\n' "$work/old/$file" "$work/new/$file" | awk 'NR % 2 == 1 { a = $0 } NR % 2 == 0 && a != $0 { n++ } END { print n + 0 }')
  echo "$file: $differing of $(wc -l < "$work/new/$file") rows differ"
done
