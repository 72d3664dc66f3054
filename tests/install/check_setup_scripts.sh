#!/usr/bin/env bash
# The set-up scripts install nothing that serves: the set that run.sh installs holds no
# package with a service, and the test tools are installed while a policy-rc.d refuses
# every service start, the services of new packages are disabled after, and a policy the
# machine had is left as it was. The second part runs setup.sh against stand-ins for
# apt-get, dpkg-query, systemctl, update-rc.d and sudo that record what they were asked.
#   check_setup_scripts.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
setup="$source_dir/scripts/setup.sh"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# 1. What run.sh installs: no package that ships a service, by the files it installed.
mapfile -t run_set < <(bash "$setup" --list run)
((${#run_set[@]})) || fail "setup.sh --list run printed no package"
for p in "${run_set[@]}"; do
    case "$p" in *server*|*daemon*|*sshd*) fail "run set holds $p" ;; esac
    if ! files=$(dpkg-query -L "$p" 2>/dev/null); then
        echo "SKIP: $p is not installed here; its files cannot be looked at"
        continue
    fi
    if grep -Eq '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket)$|^/etc/init\.d/' <<<"$files"; then
        fail "run set holds $p, which ships a service"
    fi
done
# Read whole first: grep -q stops reading at its match, which pipefail would take for a failure.
test_set=$(bash "$setup" --list test)
grep -qx openssh-server <<<"$(printf '%s\n' "${run_set[@]}")" && fail "run set holds openssh-server"
grep -qx openssh-server <<<"$test_set" || fail "test set lacks openssh-server"
# The mock notification service is for the tests of scheduled runs, never for a user.
grep -qx python3-dbusmock <<<"$test_set" || fail "test set lacks python3-dbusmock"
grep -qx python3-dbusmock <<<"$(printf '%s\n' "${run_set[@]}")" && fail "run set holds python3-dbusmock"

# 2. The guard, against stand-ins.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"
log="$work/log"
state="$work/installed"
policy="$work/policy-rc.d"

cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# -W -f FORMAT PACKAGE: nothing is installed; -W -f FORMAT: the installed list; -L: files.
case "$1" in
    -W) if [ $# -ge 3 ]; then exit 1; fi
        while read -r p; do echo "installed $p"; done <"$STATE"
        ;;
    -L) case "$2" in
            openssh-server) printf '%s\n' /lib/systemd/system/ssh.service \
                /lib/systemd/system/ssh@.service /etc/init.d/ssh /usr/sbin/sshd ;;
            pulled-in-daemon) printf '%s\n' /usr/lib/systemd/system/pulled.socket ;;
            *) echo "/usr/share/doc/$2" ;;
        esac
        ;;
esac
STUB
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
[ "$1" = update ] && exit 0
shift
status=none
[ -x "$POLICY" ] && { "$POLICY" ssh start; status=$?; }
echo "install policy=$status" >>"$LOG"
for p in "$@"; do case "$p" in -*) ;; *) echo "$p" >>"$STATE" ;; esac; done
echo pulled-in-daemon >>"$STATE"
STUB
cat >"$bin/systemctl" <<'STUB'
#!/usr/bin/env bash
echo "systemctl $*" >>"$LOG"
STUB
cat >"$bin/update-rc.d" <<'STUB'
#!/usr/bin/env bash
echo "update-rc.d $*" >>"$LOG"
STUB
cat >"$bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$bin"/*

run_setup() {
    : >"$log"
    echo base-files >"$state"
    PATH="$bin:$PATH" LOG="$log" STATE="$state" POLICY="$policy" \
        TARNWICK_POLICY_RC_D="$policy" bash "$setup" test >/dev/null
}

# 2a. No policy before: one refuses starts during the install and is gone after.
rm -f "$policy"
run_setup
grep -qx 'install policy=101' "$log" || fail "services could start during the install: $(cat "$log")"
[ ! -e "$policy" ] || fail "the policy made for the install was left behind"
for expected in 'systemctl disable --quiet ssh.service' 'systemctl disable --quiet pulled.socket' \
    'update-rc.d ssh disable'; do
    grep -qx "$expected" "$log" || fail "not done: $expected"
done
grep -q 'ssh@' "$log" && fail "a template unit was asked to be disabled"
grep -Eq 'systemctl (start|enable|restart)' "$log" && fail "a service was started or enabled"

# 2b. The machine's own policy is used and left as it was.
printf '#!/bin/sh\n# the machine owner'\''s\nexit 101\n' >"$policy"
chmod 755 "$policy"
own=$(cat "$policy")
run_setup
[ "$(cat "$policy" 2>/dev/null)" = "$own" ] || fail "the machine's policy-rc.d was changed"

if ((failures)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "setup scripts: no service installed running or enabled"
