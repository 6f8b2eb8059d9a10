#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config googletest
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  openssl fonts-dejavu-core desktop-file-utils python3 dbus-daemon
  libfuse3-dev fuse3 mount e2fsprogs libsodium-dev minisign libsqlite3-dev libxxhash-dev
)
# Extra groups, asked for by name: "bench", "windows", "windows-qt", "desktop", "checks", "fuzz".
for group in "$@"; do
  case "$group" in
    bench) packages+=(hyperfine time fio xxhash) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64) ;;
    # The Windows programs (scripts/build-windows.sh): Qt and libsodium from Debian's sources, the packages,
    # a display for the windows under Wine, and Wine's own Windows fonts (Tahoma).
    windows-qt) packages+=(dpkg-dev make xz-utils autoconf automake libtool tcl nsis zip xvfb xdotool imagemagick python3 xxhash
      fonts-wine) ;;
    desktop) packages+=(desktop-file-utils xvfb imagemagick) ;;
    # What the package, monitoring and checksum tests check with: lintian, bash completion, promtool,
    # systemd-analyze, xxhsum; and the formatting and shell checks of the sources.
    checks) packages+=(lintian bash-completion prometheus systemd xxhash clang-format shellcheck git) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
