#!/bin/sh
# Linker launcher for the shipped modules: runs the link command given after REPORT, writes the
# sections the linker dropped as unused (its --print-gc-sections lines) to REPORT and the
# functions the linked module kept (its symbol table, demangled) to REPORT.kept, so that the house
# check can tell whether a module carries code of ours that nothing in it calls. Every other line
# the linker writes goes to the standard error stream as usual; the link's exit status is returned.
#
#   list-unused-sections.sh REPORT LINK-COMMAND...
set -u
export LC_ALL=C
report="$1"
shift
output=""
previous=""
for arg in "$@"; do
    [ "$previous" = "-o" ] && output="$arg"
    previous="$arg"
done

log="$report.log"
"$@" 2>"$log"
status=$?
grep -F "removing unused section" "$log" >"$report.new" || true
grep -vF "removing unused section" "$log" >&2 || true
rm -f "$log"
if [ "$status" -eq 0 ] && [ -n "$output" ]; then
    nm -C --defined-only "$output" | cut -d' ' -f3- | sort -u >"$report.kept.new" || status=$?
    mv -f "$report.kept.new" "$report.kept"
fi
mv -f "$report.new" "$report"
exit "$status"
