#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages QUELM needs, when any is missing: with --run only what building the
# program and its tools takes; without it also what the tests, the benchmarks and CI take.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev liblhasa-dev libpulse-dev libasound2-dev)
if [ "${1:-}" != "--run" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev time tmux lhasa p7zip-full libarchive-tools
    jlha-utils mtools dosfstools clang clang-format-14 libclang-rt-14-dev go-md2man lintian
    debootstrap dosbox)
fi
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
