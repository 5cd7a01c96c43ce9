#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package: made by cpack, accepted by lintian without an error, and installed, run and
# removed cleanly on a fresh Debian system (a minimal one made by debootstrap, in a chroot; the
# fresh system is kept as a tarball between runs).
# Usage: debian_package_test.sh BUILD_DIR [SANITIZERS]
set -u
build=$1
sanitizers=${2:-}
skip() { echo "SKIP: $*"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -z "$sanitizers" ] || skip "a build with the $sanitizers sanitizers is not what the package ships"
[ "$(id -u)" -eq 0 ] || skip "a fresh Debian system in a chroot needs root"
for tool in cpack dpkg-deb lintian debootstrap chroot flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
suite=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "this system names no Debian release"
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
cache=${QUELM_PACKAGE_TEST_CACHE:-/var/cache/quelm-package-test}

work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/out/quelm_*.deb)
lintian --allow-root --fail-on error "$deb" || fail "lintian found errors in $(basename "$deb")"

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ ! -f "$cache/$suite.tar" ]; then
  echo "Making a fresh $suite system (once; kept in $cache)"
  debootstrap --variant=minbase "$suite" "$work/seed" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    skip "debootstrap could not make a $suite system from $mirror (see its log: $(tail -n 1 "$work/debootstrap.log"))"
  tar -C "$work/seed" -cf "$cache/$suite.tar.part" . && mv "$cache/$suite.tar.part" "$cache/$suite.tar"
  rm -rf --one-file-system "$work/seed"
fi
flock -u 9

root=$work/root
mkdir "$root"
tar -C "$root" -xf "$cache/$suite.tar"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/quelm.deb"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

in_root apt-get update -qq >"$work/apt.log" 2>&1 || skip "apt in the fresh system could not reach $mirror"
in_root apt-get install -y -qq /tmp/quelm.deb >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  fail "the package did not install"
}
in_root quelm --version || fail "the installed quelm does not answer --version"
# A file on C:, since dir of an empty drive says "File not found" and exits 1.
mkdir -p "$root/tmp/machine/C" && echo hello >"$root/tmp/machine/C/hello.txt"
listing=$(in_root env QUELM_HOME=/tmp/machine quelm-dos /C dir 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "quelm-dos /C dir in the fresh system: status $status: $listing"
grep -q 'HELLO    TXT' <<<"$listing" || fail "quelm-dos /C dir in the fresh system listed: $listing"

files=$(in_root dpkg-query -L quelm)
grep -q '^/usr/share/man/man1/quelm.1.gz$' <<<"$files" || fail "the package holds no quelm(1)"
in_root apt-get purge -y -qq quelm >"$work/purge.log" 2>&1 || {
  cat "$work/purge.log"
  fail "the package did not remove"
}
in_root dpkg-query -W -f='${Status}' quelm 2>/dev/null | grep -q 'install ok' &&
  fail "quelm is still installed after the purge"
while read -r path; do
  [ -e "$root$path" ] && [ ! -d "$root$path" ] && fail "$path is left after the purge"
done <<<"$files"

[ "$failures" -eq 0 ] && echo "$(basename "$deb"): lintian clean; installed, ran and removed on a fresh $suite"
exit $((failures > 0))
