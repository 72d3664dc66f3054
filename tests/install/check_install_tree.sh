#!/usr/bin/env bash
# Installs a build into a staging folder (DESTDIR) under /usr, as the Debian package does,
# and checks that every file a desktop and a packager expect is there and well formed.
# Each validator that is not on this machine is skipped with the reason.
#
#   check_install_tree.sh BUILD_FOLDER APP_ID
set -euo pipefail
build=$1
app_id=$2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$stage/usr"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for program in tarnwick tarnwick-batch; do
    [ -f "$usr/bin/$program" ] && [ -x "$usr/bin/$program" ] || fail "no program /usr/bin/$program"
done

# An icon in each size, a PNG of exactly that many pixels each way.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}
for size in 16 32 48 64 128; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/tarnwick.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
        fail "the ${size}x${size} icon is not a PNG"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
        fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
done

desktop="$usr/share/applications/$app_id.desktop"
metainfo="$usr/share/metainfo/$app_id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry $app_id.desktop"
[ -f "$metainfo" ] || fail "no AppStream metainfo $app_id.metainfo.xml"
if [ -f "$metainfo" ]; then
    for element in summary description screenshot "launchable type=\"desktop-id\">$app_id.desktop<"; do
        grep -q "<$element" "$metainfo" || fail "the metainfo has no <$element"
    done
fi

# Debian wants compressed manual pages and changelog without a name or a time stamp in
# the gzip header (flags byte 3 without FNAME, bytes 4 to 7 zero), so that builds repeat.
plain_gzip() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 1f8b080000000000 ]
}
doc="$usr/share/doc/tarnwick"
for page in tarnwick tarnwick-batch; do
    manual="$usr/share/man/man1/$page.1.gz"
    if [ ! -f "$manual" ]; then
        fail "no manual page $page(1)"
        continue
    fi
    plain_gzip "$manual" || fail "$page.1.gz holds a name or a time stamp"
    text=$(gzip -dc "$manual")
    for section in 'SH NAME' 'SH SYNOPSIS' 'SH DRIVES' 'B TARNWICK_DRIVES' 'SH WHAT TARNWICK PROMISES'; do
        grep -q "^\.$section" <<<"$text" || fail "$page(1) has no .$section"
    done
done
for option in --source-pivot --backup-pivot --extension --overwrite --verify --no-verify \
    --check --list --help; do
    gzip -dc "$usr/share/man/man1/tarnwick-batch.1.gz" 2>/dev/null | grep -q -- "${option//-/\\\\-}" ||
        fail "tarnwick-batch(1) does not name $option"
done
gzip -dc "$usr/share/man/man1/tarnwick-batch.1.gz" 2>/dev/null | grep -q '^\.SH EXIT STATUS' ||
    fail "tarnwick-batch(1) has no EXIT STATUS"

# The user units that run a saved job every day and every week: each service runs the
# installed program on the job its instance names, as a scheduled run of its period, and
# each timer is enabled under timers.target.
units="$usr/lib/systemd/user"
unit_pairs=("tarnwick-batch@ daily" "tarnwick-batch-weekly@ weekly")
for pair in "${unit_pairs[@]}"; do
    read -r stem period <<<"$pair"
    service="$units/$stem.service"
    timer="$units/$stem.timer"
    if [ ! -f "$service" ]; then
        fail "no user unit $stem.service"
    else
        for line in 'Type=oneshot' \
            "ExecStart=/usr/bin/tarnwick-batch --job \"%E/tarnwick/jobs/%I.job\" --scheduled $period"; do
            grep -qxF "$line" "$service" || fail "$stem.service lacks $line"
        done
    fi
    if [ ! -f "$timer" ]; then
        fail "no user unit $stem.timer"
    else
        for line in "OnCalendar=$period" 'Persistent=true' 'WantedBy=timers.target'; do
            grep -qxF "$line" "$timer" || fail "$stem.timer lacks $line"
        done
    fi
done

if [ ! -f "$doc/copyright" ]; then
    fail "no /usr/share/doc/tarnwick/copyright"
else
    head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
        fail "the copyright file is not in the machine-readable format"
    grep -q '^ THE SOFTWARE IS PROVIDED "AS IS"' "$doc/copyright" || fail "the copyright file lacks the licence"
fi
if [ ! -f "$doc/changelog.Debian.gz" ]; then
    fail "no changelog.Debian.gz"
else
    plain_gzip "$doc/changelog.Debian.gz" || fail "changelog.Debian.gz holds a name or a time stamp"
fi

# The ecosystem's own checks, where they are installed.
if command -v desktop-file-validate >/dev/null; then
    [ ! -f "$desktop" ] || desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "SKIP desktop-file-validate: not installed (package desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
    [ ! -f "$metainfo" ] || appstreamcli validate --no-net --no-color "$metainfo" >"$stage/appstream.log" ||
        { cat "$stage/appstream.log"; fail "appstreamcli validate"; }
else
    echo "SKIP appstreamcli validate: not installed (package appstream)"
fi
if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP systemd-analyze verify: not installed (package systemd)"
else
    # The templates as a user's manager loads them, in a manager of the stage's own (its
    # runtime and configuration folders, so that no drop-in of this machine's user counts).
    # verify looks for ExecStart's program on this machine: the copies name the staged one,
    # whose path is checked above. Where man is installed, the staged page must be the one
    # that Documentation= names.
    verify="$stage/verify"
    mkdir -p "$verify/units" "$verify/home" "$verify/run"
    chmod 700 "$verify/run"
    for unit in "$units"/tarnwick-batch*@.*; do
        [ -f "$unit" ] || continue
        sed "s|^ExecStart=/usr/bin/|ExecStart=$usr/bin/|" "$unit" >"$verify/units/${unit##*/}"
    done
    man_check=no
    command -v man >/dev/null && man_check=yes
    # Most bad settings are reported as ignored with a status of 0: any message is a fault.
    if ! messages=$(cd "$verify" && env -u XDG_DATA_HOME HOME="$verify/home" \
        XDG_CONFIG_HOME="$verify/home/.config" XDG_RUNTIME_DIR="$verify/run" MANPATH="$usr/share/man" \
        systemd-analyze verify --user --man=$man_check "$verify/units"/* 2>&1) ||
        [ -n "$messages" ]; then
        fail "systemd-analyze verify of the user units: ${messages:-a status that is not 0}"
    fi
fi
if command -v man >/dev/null; then
    # What lintian runs: any warning of the formatter is a fault of the page.
    for page in tarnwick tarnwick-batch; do
        manual="$usr/share/man/man1/$page.1.gz"
        [ -f "$manual" ] || continue
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page(1) formats with warnings: $warnings"
    done
else
    echo "SKIP manual page formatting: man is not installed"
fi

if ((failures)); then
    echo "$failures fault(s) in the installed tree"
    exit 1
fi
echo "the installed tree is complete"
