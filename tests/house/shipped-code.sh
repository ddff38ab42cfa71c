#!/usr/bin/env bash
# The shipped modules carry no code that nothing in them calls: a function of ours that the
# linker drops from every shipped module as unused is either dead or there for the tests, and the
# tests reach the product through what it does (a reference that must stand in for a piece of the
# product is linked into a test program of its own, see tests/support/reference).
#
# The Debug build compiles our sources with every function in a section of its own, inline ones
# included (-ffunction-sections -fkeep-inline-functions: an inline accessor that only tests call is
# then there to be dropped; unoptimised, every function a module uses is called, not inlined),
# links the shipped modules with --gc-sections and keeps the linker's list of what it dropped
# beside them (cmake/list-unused-sections.sh).
#
#   tests/house/shipped-code.sh SOURCE_DIR ALLOWED REPORT...
#
# A function counts as ours when its object was compiled from SOURCE_DIR and its name begins with
# a class or namespace named after one of SOURCE_DIR's headers. Fails, naming them, when functions
# of ours are dropped from every report and ALLOWED (one name a line as c++filt writes it; lines
# starting with # are comments) does not list them; and when a report is missing or empty.
set -euo pipefail
export LC_ALL=C
[ $# -ge 3 ] || { echo "usage: shipped-code.sh SOURCE_DIR ALLOWED REPORT..." >&2; exit 2; }
source_dir="$1"
allowed="$2"
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$source_dir" && find . -name '*.cpp' -printf '%f.o\n') | sort -u >"$work/objects"
(cd "$source_dir" && find . -name '*.h' -printf '%f\n') | sed 's/\.h$//' | sort -u >"$work/names"
grep -v '^#' "$allowed" | sed '/^[[:space:]]*$/d' >"$work/allowed" || true

# ours FILE: the demangled names in FILE that are functions of ours. The name must begin with one
# of our classes or namespaces followed by "::" (a return type of ours before a std:: helper does
# not count), and compiler-made members (lambdas' bodies and conversions, the leak detector's
# class name) are left out.
ours() {
    awk 'NR == FNR { names[$0] = 1; next }
         match ($0, /^[A-Za-z_][A-Za-z0-9_]*(<[^(]*>)?::/) {
             name = $0; sub (/(<.*)?::.*$/, "", name)
             head = $0; sub (/\(.*$/, "", head)
             if ((name in names) && head !~ / std::/ && $0 !~ /\{lambda/ && $0 !~ /getLeakedObjectClassName/)
                 print
         }' "$work/names" "$1"
}

count=0
for report in "$@"; do
    if [ ! -s "$report" ] || [ ! -s "$report.kept" ]; then
        echo "no linker report $report (or $report.kept): link the shipped modules with --gc-sections first" >&2
        exit 1
    fi
    # "... removing unused section '.text.<mangled>[<group>]' in file '<archive>(<object>)'", or
    # '<path>/<object>' for an object linked directly. A function counts as unused in this module
    # when a copy of it was dropped and none was kept (an inline function has a copy in every
    # object that uses it; constructors and destructors have several variants under one name).
    grep -F "removing unused section '.text" "$report" \
        | sed -nE "s/.*removing unused section '\.text(\.unlikely|\.hot|\.startup)?\.(_Z[^'[]+)[^']*' in file '([^']*\(([^()']+)\)|[^']*\/([^\/']+))'.*/\4\5 \2/p" \
        | awk 'NR == FNR { ours[$1] = 1; next } ($1 in ours) { print $2 }' "$work/objects" - \
        | sort -u | c++filt >"$work/dropped"
    ours "$work/dropped" | sort -u | comm -23 - "$report.kept" >"$work/unused.$count"
    count=$((count + 1))
done

# Unused in every module: a function that one module uses stays.
cp "$work/unused.0" "$work/common"
for ((i = 1; i < count; ++i)); do
    comm -12 "$work/common" "$work/unused.$i" >"$work/next"
    mv "$work/next" "$work/common"
done
grep -vxF -f "$work/allowed" "$work/common" >"$work/unused" || true

if [ -s "$work/unused" ]; then
    echo "the shipped modules carry code of ours that nothing in them calls:"
    sed 's/^/  /' "$work/unused"
    exit 1
fi
echo "no unused code of ours in the $count shipped modules"
