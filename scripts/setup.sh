#!/usr/bin/env bash
# Installs what building and testing Tarnwick needs on a Debian machine, quietly, and
# only what is missing. Run as root (or with sudo available). Further package names given
# as arguments are installed the same way (the benchmarks name theirs).
set -euo pipefail

packages=(
    cmake ninja-build g++ clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    xvfb xauth
    desktop-file-utils appstream
    # exFAT and FAT32 images that the copy and fault tests mount through FUSE
    exfatprogs exfat-fuse dosfstools fusefat fuse3
    # ext4 images on loop devices that the power-cut test cuts off
    e2fsprogs mount
    # a network drive: sshfs over an ssh server that the tests start on the loopback
    openssh-server openssh-client sshfs
    # a source file whose reads the tests hold or slow down, served through FUSE by python
    python3-fusepy
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
