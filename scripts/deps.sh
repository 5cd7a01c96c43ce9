#!/usr/bin/env bash
# Installs the Debian packages that building and testing QUELM need, when any is missing.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev liblhasa-dev libgtest-dev libgmock-dev
  libbenchmark-dev libpulse-dev libasound2-dev tmux lhasa p7zip-full libarchive-tools jlha-utils
  clang libclang-rt-14-dev mtools dosfstools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
