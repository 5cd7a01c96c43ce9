#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layer check on a scratch copy of the tree: each planted include below must be reported with
# its file and line, each harmless one must pass, and the copy as it stands must pass.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in app config backup restore program ui sys platform scripts; do
  [ -d "$source_dir/$folder" ] && cp -r "$source_dir/$folder" "$copy/"
done
check="$copy/scripts/check_layers.sh"
failures=0
"$check" "$copy" >"$copy/out" || { echo "FAIL: the unchanged tree is refused:"; cat "$copy/out"; exit 1; }

# file | include planted at its end | what the report must say ("" when it must pass)
cases=(
  'ui/console.h|#include "../sys/disk_services.h"|ui/console.h:LINE: ui/ includes sys/'
  'ui/console.cpp|#include "sys/disk_services.h"|ui/console.cpp:LINE: ui/ includes sys/'
  'sys/text_files.cpp|#include "../program/program.h"|sys/ includes program/'
  'platform/core/keys.h|#include "platform/machine/machine.h"|platform/core/ includes platform/machine/'
  'platform/core/keys.cpp|#include "../dos/dos.h"|platform/core/ includes platform/dos/'
  'platform/screen/screen.h|#include "platform/dos/dos.h"|platform/screen/ includes platform/dos/'
  'platform/dos/dos.h|#include "../../ui/console.h"|platform/dos/ includes ui/'
  'platform/core/keys.h|#include "../core/text.h"|'
  'platform/core/keys.h|#include "text.h"|'
  'platform/machine/machine.h|#include "../programs/archiver/archiver.h"|'
  'platform/programs/slicing/piece.h|#include "../archiver/lzh_reader.h"|slicing/ includes platform/programs/archiver/'
  'platform/programs/slicing/piece.cpp|#include "platform/programs/common/crc.h"|'
  'app/main_menu.cpp|#include "platform/core/keys.h"|'
  'ui/console.h|#include "../../outside.h"|includes "../../outside.h", which is no header'
  'ui/console.h|#include "ui/missing.h"|includes "ui/missing.h", which is no header'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file planted expected <<<"$entry"
  target="$copy/$file"
  [ -f "$target" ] || { echo "FAIL: the case's file $file is gone: change the case"; failures=1; continue; }
  cp "$target" "$copy/saved"
  echo "$planted" >>"$target"
  expected=${expected//LINE/$(wc -l <"$target")}
  status=0
  "$check" "$copy" >"$copy/out" || status=$?
  if [ -z "$expected" ]; then
    [ $status -eq 0 ] || { echo "FAIL: $file with $planted refused:"; cat "$copy/out"; failures=1; }
  elif [ $status -eq 0 ] || ! grep -qF "$expected" "$copy/out"; then
    echo "FAIL: $file with $planted: wanted \"$expected\", got:"
    cat "$copy/out"
    failures=1
  fi
  cp "$copy/saved" "$target"
done
[ $failures -eq 0 ] && echo "all ${#cases[@]} planted includes judged right"
exit $failures
