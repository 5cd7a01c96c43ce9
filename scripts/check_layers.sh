#!/usr/bin/env bash
# Checks that every include of the program's own headers runs downwards through the layers:
# app/ over config/ backup/ restore/, over program/, over ui/ and sys/, over platform/.
# ui/ and sys/ stand side by side and include nothing of each other. Prints each include
# that runs the wrong way and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer of a folder: a file may include headers of its own folder and of lower layers.
layer() {
  case "$1" in
    app) echo 5 ;;
    config | backup | restore) echo 4 ;;
    program) echo 3 ;;
    ui | sys) echo 2 ;;
    platform) echo 1 ;;
    *) echo 0 ;;
  esac
}

status=0
for folder in app config backup restore program ui sys platform; do
  [ -d "$folder" ] || continue
  own=$(layer "$folder")
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$folder" ] && continue
    theirs=$(layer "$target")
    [ "$theirs" -eq 0 ] && continue
    if [ "$theirs" -ge "$own" ]; then
      echo "$file:$line: $folder/ includes $target/: ${text#*#include }"
      status=1
    fi
  done < <(grep -rnE '^#include "[^"]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $status
