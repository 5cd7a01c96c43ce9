#!/usr/bin/env bash
# Builds the LZH fuzz target with clang in BUILD and runs it for SECONDS over the seed archives
# the tests make (a scratch copy, so that the run adds nothing to the source tree).
# Exit 77 (skipped) without clang.
set -euo pipefail
source_dir=$1
build_dir=$2
seconds=${3:-5}
command -v clang++ >/dev/null || { echo "clang++ not found: skipped"; exit 77; }
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DQUELM_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target lzh_fuzz -j8 >/dev/null
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$source_dir"/tests/platform/programs/archiver/fuzz/seeds/* "$corpus"/
"$build_dir"/tests/platform/programs/archiver/fuzz/lzh_fuzz -max_total_time="$seconds" -max_len=65536 \
  -timeout=20 "$corpus"
