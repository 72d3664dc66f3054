#!/usr/bin/env bash
# Installs what one use of Tarnwick needs on a Debian machine, quietly, and only what is
# missing. Run as root (or with sudo available).
#
#   setup.sh run|test|package [PACKAGE...]   installs that set and the packages named
#   setup.sh --list run|test|package         prints the set, a package a line
#
# run: building and starting the programs. test: that, and the tools the tests use (FUSE
# drivers, file system tools, an ssh server and client, a virtual display, a screen
# reader). package: that
# of run, and the tools that make and check the Debian package.
#
# No service is left running or enabled by what this installs: packages are installed
# while a policy-rc.d refuses every service start (where the machine has no such policy
# already), and the services of packages that were not there before are disabled after.
# The tests start their own sshd on 127.0.0.1 only while they run.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libblkid-dev)
test_packages=(
    clang-format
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
    # systemd-analyze, that checks the installed user units of the timers and the units the
    # Schedule window writes
    systemd
    # stand-ins on a private session bus: the systemd user manager, and the notification
    # service that takes a scheduled run's desktop notification
    python3-dbusmock
    # the walkthrough under a real screen reader: Orca speaking through speech-dispatcher
    # and espeak-ng, on a private D-Bus session and accessibility bus, under openbox, with
    # keys pressed by xdotool
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng python3-pyatspi
    dbus-daemon at-spi2-core openbox xdotool
)
package_packages=(dpkg-dev file lintian appstream desktop-file-utils)

list=0
if [ "${1:-}" = --list ]; then
    list=1
    shift
fi
set_name=${1:-}
case "$set_name" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
    *) echo "usage: setup.sh [--list] run|test|package [PACKAGE...]" >&2; exit 2 ;;
esac
shift
packages+=("$@")

if ((list)); then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# While the packages are installed, no service starts: Debian's maintainer scripts ask
# policy-rc.d first, and 101 means "not allowed". A policy the machine has is left alone.
policy=${TARNWICK_POLICY_RC_D:-/usr/sbin/policy-rc.d}
made_policy=0
remove_policy() {
    if ((made_policy)); then
        "${sudo_cmd[@]}" rm -f "$policy"
    fi
}
trap remove_policy EXIT
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Set up by Tarnwick'\''s setup.sh while it installs packages.\nexit 101\n' |
        "${sudo_cmd[@]}" tee "$policy" >/dev/null
    made_policy=1
    "${sudo_cmd[@]}" chmod 755 "$policy"
fi

installed_packages() {
    dpkg-query -W -f='${db:Status-Status} ${Package}\n' 2>/dev/null | sed -n 's/^installed //p' | sort
}
before=$(installed_packages)

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

# The services of every package that was not there before (those named and those they
# pulled in) are left disabled, so that none starts at the next boot either.
new=$(comm -13 <(printf '%s\n' "$before") <(installed_packages))
for p in $new; do
    while IFS= read -r file; do
        case "$file" in
            /lib/systemd/system/*@.*|/usr/lib/systemd/system/*@.*) ;;
            /lib/systemd/system/*.service|/lib/systemd/system/*.socket|\
            /usr/lib/systemd/system/*.service|/usr/lib/systemd/system/*.socket)
                if command -v systemctl >/dev/null; then
                    "${sudo_cmd[@]}" systemctl disable --quiet "${file##*/}" 2>/dev/null || true
                fi ;;
            /etc/init.d/*)
                if command -v update-rc.d >/dev/null; then
                    "${sudo_cmd[@]}" update-rc.d "${file##*/}" disable >/dev/null 2>&1 || true
                fi ;;
        esac
    done < <(dpkg-query -L "$p" 2>/dev/null || true)
done
