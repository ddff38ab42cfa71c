#!/usr/bin/env bash
# The same seed runs the same steps: two runs of talvo-host-check with one seed write the same
# step log, and another seed a different one.
#   tests/hostcheck/same-seed.sh HOST_CHECK FORMAT BUNDLE
set -uo pipefail
host_check=$1 format=$2 bundle=$3
flag="--$(echo "$format" | tr '[:upper:]' '[:lower:]')"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

for run in first second; do
    "$host_check" "$flag" "$bundle" --seed 7 --log "$folder/$run.log" >/dev/null 2>&1 \
        || { echo "the $run run with seed 7 failed" >&2; exit 1; }
done
"$host_check" "$flag" "$bundle" --seed 8 --check processing,automation --log "$folder/other.log" >/dev/null 2>&1 \
    || { echo "the run with seed 8 failed" >&2; exit 1; }

steps=$(wc -l <"$folder/first.log")
[ "$steps" -gt 100 ] || { echo "only $steps steps logged" >&2; exit 1; }
if ! diff -q "$folder/first.log" "$folder/second.log" >/dev/null; then
    echo "two runs with seed 7 took different steps:" >&2
    diff "$folder/first.log" "$folder/second.log" | head -n 20 >&2
    exit 1
fi
if grep -E '^(processing|automation) ' "$folder/first.log" | diff -q - "$folder/other.log" >/dev/null; then
    echo "seeds 7 and 8 took the same steps" >&2
    exit 1
fi
echo "seed 7 twice: the same $steps steps; seed 8: other steps"
