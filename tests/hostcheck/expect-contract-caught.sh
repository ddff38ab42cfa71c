#!/usr/bin/env bash
# Shows that the identity check holds the plug-in to the contract: against a copy of
# tests/formats/host-contract.json with one parameter's name and the latency changed, the check
# fails and names both.
#   tests/hostcheck/expect-contract-caught.sh HOST_CHECK FORMAT BUNDLE CONTRACT
set -uo pipefail
host_check=$1 format=$2 bundle=$3 contract=$4
flag="--$(echo "$format" | tr '[:upper:]' '[:lower:]')"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

sed -e 's/"Tilt Gain"/"Tilt gain"/' -e 's/"latencySamples": 6/"latencySamples": 7/' "$contract" > "$folder/contract.json"
cmp -s "$contract" "$folder/contract.json" && { echo "the contract copy was not changed" >&2; exit 1; }

"$host_check" "$flag" "$bundle" --check identity --contract "$folder/contract.json" > "$folder/log" 2>/dev/null
status=$?
grep -E '^(FAIL|ok|FAILED)' "$folder/log"
[ "$status" -eq 1 ] || { echo "the identity check passed a changed contract (exit $status)" >&2; exit 1; }
grep -q '^FAIL identity .*named "Tilt Gain", not "Tilt gain"' "$folder/log" \
    || { echo "the changed name was not caught" >&2; exit 1; }
grep -q '^FAIL identity .*latency 6 samples, not 7' "$folder/log" \
    || { echo "the changed latency was not caught" >&2; exit 1; }
echo "the identity check caught the changed name and latency"
