#!/usr/bin/env bash
# Shows that a check of talvo-host-check catches its fault: on the test-only faulty build, the
# check passes with no fault switched on, and fails (naming itself) with the fault on.
#   tests/hostcheck/expect-fault.sh HOST_CHECK FORMAT BUNDLE CHECK FAULT
set -uo pipefail
host_check=$1 format=$2 bundle=$3 check=$4 fault=$5
flag="--$(echo "$format" | tr '[:upper:]' '[:lower:]')"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! env -u TALVO_FAULT "$host_check" "$flag" "$bundle" --check "$check" >"$log" 2>/dev/null; then
    echo "the $check check fails on the faulty build with no fault switched on:" >&2
    grep -E '^(FAIL|ok|FAILED)' "$log" >&2
    exit 1
fi
TALVO_FAULT="$fault" "$host_check" "$flag" "$bundle" --check "$check" >"$log" 2>/dev/null
status=$?
grep -E '^(FAIL|ok|FAILED)' "$log"
# A fault may also bring the process down afterwards (a window left open when the plug-in is
# unloaded): what counts is that the check failed, naming itself, before that.
if [ "$status" -eq 0 ] || ! grep -q "^FAIL $check " "$log"; then
    echo "the $check check did not catch the fault '$fault' (exit $status)" >&2
    exit 1
fi
echo "the $check check caught the fault '$fault'"
