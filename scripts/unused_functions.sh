#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the functions of the program's own code that nothing calls, and apart those that only
# the tests or benchmarks call, by source file. Builds the tree unoptimised into build-unused/
# (so that no call is inlined away) and reads the object files: a function is called when some
# object's code or data refers to it, so a virtual function counts as called (its class's table
# refers to it). A function defined inline in a header is not seen. A row is a place to look, not
# a verdict. Run it by hand: scripts/unused_functions.sh
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
folder=build-unused
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O0 -ffunction-sections" \
  -DQUELM_BUILD_TESTS=ON >/dev/null
cmake --build "$folder" -j "${JOBS:-4}" >/dev/null

# The symbols an object defines as functions, one "symbol<TAB>object" a line.
defined() {
  for object in "$@"; do
    nm --defined-only "$object" | awk -v o="$object" '$2 ~ /^[Tt]$/ {print $3 "\t" o}'
  done
}

# The symbols the code and data of some objects refer to (not their debug or unwind tables).
referred() {
  for object in "$@"; do
    readelf -rW "$object" | awk '
      /^Relocation section/ { keep = $3 !~ /(debug|eh_frame|gcc_except_table)/; next }
      keep && NF >= 5 && $1 ~ /^[0-9a-f]+$/ {
        name = $5; sub(/^\.text\./, "", name); print name }'
  done | sort -u
}

mapfile -t own < <(find "$folder" -name '*.o' -not -path "$folder/tests/*" -not -path \
  "$folder/bench/*" -not -path '*/_deps/*' -not -path '*/CMakeFiles/[0-9]*' | sort)
mapfile -t tests < <(find "$folder/tests" "$folder/bench" -name '*.o' | sort)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
defined "${own[@]}" | sort -u >"$work/defined"
referred "${own[@]}" >"$work/by_program"
referred "${tests[@]}" | sort -u - "$work/by_program" >"$work/by_any"

# The demangled names of what the program defines (its own functions only: no library template
# made for it, no lambda), one "object<TAB>name" a line, less those `referred` names.
report() {
  local called="$1.called"
  c++filt <"$1" | sort -u >"$called"
  cut -f1 "$work/defined" | c++filt | paste - <(cut -f2 "$work/defined") |
    grep -v -e '^std::' -e '^__gnu_cxx::' -e '{lambda' -e '^main	' -e '^_GLOBAL__' |
    sort -t $'\t' -k1,1 | join -t $'\t' -v 1 - "$called" |
    awk -F '\t' -v f="$folder/" '{
      sub(f, "", $2); sub(/CMakeFiles\/[^\/]*\.dir\//, "", $2); sub(/\.o$/, "", $2)
      print $2 "\t" $1 }' | sort -u |
    while IFS=$'\t' read -r source name; do
      # An object whose source is gone is left over from an earlier build.
      if [ -f "$source" ]; then printf '%s\t%s\n' "$source" "$name"; fi
    done
}
echo "# called by nothing"
report "$work/by_any"
echo "# called only by the tests or benchmarks"
comm -23 <(report "$work/by_program") <(report "$work/by_any")
