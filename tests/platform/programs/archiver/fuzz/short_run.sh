#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (the LZH reader's, splice's, the control file's and the FAT volume's) with clang in BUILD
# and runs each for SECONDS over its seeds (a scratch copy, so that the run adds nothing to the source tree).
# Exit 77 (skipped) without clang.
set -euo pipefail
source_dir=$1
build_dir=$2
seconds=${3:-5}
command -v clang++ >/dev/null || { echo "clang++ not found: skipped"; exit 77; }
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DQUELM_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target lzh_fuzz splice_fuzz control_fuzz fat_fuzz -j8 >/dev/null
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
run() {  # target folder (under tests/), seeds folder
  mkdir -p "$corpus/$1"
  cp "$source_dir/tests/$2/seeds/"* "$corpus/$1"/
  # A finding fails the test: libFuzzer's own exit code for one, 77, is the code of a skip.
  "$build_dir/tests/$2/$1" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
    -error_exitcode=1 -timeout_exitcode=1 -artifact_prefix="$build_dir/$1-" "$corpus/$1"
}
run lzh_fuzz platform/programs/archiver/fuzz
run splice_fuzz platform/programs/slicing/fuzz
run control_fuzz config/fuzz
run fat_fuzz platform/fat/fuzz
