#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every include of the program's own headers runs downwards through the layers and
# prints each one that does not; fails when there is one. An include in quotes is resolved as the
# compiler does: beside the including file first, then from the top of the tree, so a relative
# include ("../sys/x.h") counts as what it names. Includes in angle brackets are the system's.
#
# The layers, top first; a folder includes its own headers and those of the layers below it:
#   app/  over  config/ backup/ restore/  over  program/  over  ui/ sys/  over  platform/
# Folders on one line stand side by side and include nothing of each other.
#
# Inside platform/ each folder stands on the ones named for it in `stands_on` below, and so on
# everything those stand on: core at the ground; speaker and block on it; screen on speaker and
# fat on block; terminal and replay on screen, dos on fat; diskette and shell on dos; the
# programs' common library on shell, archiver and slicing on it, format on shell and diskette;
# machine at the top.
#
# Usage: scripts/check_layers.sh [TREE] (default: the tree this script is in).
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

# The layer of a top folder, in REPLY: 0 for a folder outside the layers.
top_layer() {
  case "$1" in
    app) REPLY=5 ;;
    config | backup | restore) REPLY=4 ;;
    program) REPLY=3 ;;
    ui | sys) REPLY=2 ;;
    platform) REPLY=1 ;;
    *) REPLY=0 ;;
  esac
}

declare -A stands_on=(
  [platform/core]=""
  [platform/speaker]="platform/core"
  [platform/block]="platform/core"
  [platform/screen]="platform/speaker"
  [platform/fat]="platform/block"
  [platform/dos]="platform/fat"
  [platform/terminal]="platform/screen"
  [platform/replay]="platform/screen"
  [platform/diskette]="platform/dos"
  [platform/shell]="platform/dos"
  [platform/programs/common]="platform/shell"
  [platform/programs/archiver]="platform/programs/common"
  [platform/programs/slicing]="platform/programs/common"
  [platform/programs/format]="platform/shell platform/diskette"
  [platform/machine]="platform/terminal platform/replay platform/programs/archiver
                      platform/programs/slicing platform/programs/format"
)

# below[F]: every platform folder F may include, F itself too.
declare -A below
closure() {
  local folder=$1 result=$1 lower
  for lower in ${stands_on[$folder]}; do
    [ -n "${below[$lower]+set}" ] || closure "$lower"
    result+=" ${below[$lower]}"
  done
  below[$folder]=$(tr ' ' '\n' <<<"$result" | sort -u | tr '\n' ' ')
}
for folder in "${!stands_on[@]}"; do
  [ -n "${below[$folder]+set}" ] || closure "$folder"
done

# The layer unit a path belongs to, in REPLY: a platform folder (platform/programs/X counts as
# one), else its top folder.
unit() {
  local path=$1
  case "$path" in
    platform/programs/*/*) path=${path#platform/programs/} REPLY="platform/programs/${path%%/*}" ;;
    platform/*/*) path=${path#platform/} REPLY="platform/${path%%/*}" ;;
    */*) REPLY=${path%%/*} ;;
    *) REPLY=. ;;
  esac
}

# The path, from the top of the tree, with "." and ".." taken out, in REPLY; fails above the top.
normalize() {
  local -a parts=() out=()
  local part
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      "" | .) ;;
      ..)
        [ ${#out[@]} -gt 0 ] || return 1
        unset 'out[-1]'
        ;;
      *) out+=("$part") ;;
    esac
  done
  local IFS=/
  REPLY="${out[*]}"
}

# Whether unit FROM may include a header of unit TO.
allowed() {
  local from=$1 to=$2 from_layer to_layer
  [ "$from" = "$to" ] && return 0
  top_layer "${from%%/*}"
  from_layer=$REPLY
  top_layer "${to%%/*}"
  to_layer=$REPLY
  [ "$to_layer" -eq 0 ] && return 1
  if [ "$from_layer" -eq 1 ] && [ "$to_layer" -eq 1 ]; then
    [ -n "${below[$from]+set}" ] || return 1
    [[ " ${below[$from]} " == *" $to "* ]]
    return
  fi
  [ "$to_layer" -lt "$from_layer" ]
}

status=0
report() {
  echo "$1"
  status=1
}
while IFS= read -r file; do
  unit "$file"
  from=$REPLY
  if [ "${from%%/*}" = platform ] && [ -z "${stands_on[$from]+set}" ]; then
    report "$file: platform folder $from has no place in the layers (add it to stands_on)"
    continue
  fi
  while IFS=: read -r number text; do
    [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    name=${BASH_REMATCH[1]}
    if normalize "${file%/*}/$name" && [ -f "$REPLY" ]; then
      target=$REPLY
    elif normalize "$name" && [ -f "$REPLY" ]; then
      target=$REPLY
    else
      report "$file:$number: includes \"$name\", which is no header of the tree"
      continue
    fi
    unit "$target"
    to=$REPLY
    allowed "$from" "$to" || report "$file:$number: $from/ includes $to/: \"$name\""
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find app config backup restore program ui sys platform -name '*.h' -o -name '*.cpp' \
  2>/dev/null | sort)
exit $status
