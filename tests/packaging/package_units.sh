#!/usr/bin/env bash
# The scheduled-scan units as the Debian package installs them, checked against the package's own tree
# (package_build.sh unpacked it). In a private mount namespace the package's folders lie over the
# system's (overlays, the package's files first), as if it were installed: systemd's own check passes
# with not even a warning (the program, the units and the manual page they name), and the service's exact
# command line, under the service's sandbox as far as it can be set up without a running systemd, scans
# a folder and leaves its figures where the service says.
# Usage: package_units.sh PACKAGE_DIR
set -euo pipefail
packages=$1
root=$packages/root
fail() { echo "package_units: $*" >&2; exit 1; }
for tool in systemd-analyze systemd-escape unshare setpriv ionice chrt; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

units=$root/usr/lib/systemd/system
service=$units/qvx-scan@.service
if [ ! -f "$service" ] || [ ! -f "$units/qvx-scan@.timer" ]; then fail "the units are not in the package"; fi
setting() { sed -n "s/^$1=//p" "$service"; }
exec_line=$(setting ExecStart)
program=${exec_line%% *}
[ "${program:0:1}" = / ] || fail "ExecStart does not name its program by an absolute path: $exec_line"
if [ ! -f "$root$program" ] || [ ! -x "$root$program" ]; then
  fail "ExecStart starts $program, which the package does not hold"
fi

# Beside the packages: the sandbox lays fresh file systems over /tmp, /var/tmp and /var/lib.
work=$(mktemp -d "$(realpath "$packages")/units.XXXXXX")
trap 'rm -rf "$work"' EXIT
case "$work" in /tmp/* | /var/tmp/* | /var/lib/*) fail "the packages must not lie in $work: the sandbox hides it" ;; esac
folder=$work/srv/backup
instance=$(systemd-escape --path "$folder")

# What systemd fills in for this instance's specifiers (a system service's state folder is /var/lib).
expand() {
  local text=$1
  text=${text//%i/$instance}
  text=${text//%f/$folder}
  text=${text//%S//var/lib}
  printf '%s' "$text"
}

# The folder to scan: a file that reads, and a link whose target is gone.
mkdir -p "$folder" "$work/out"
head -c 3000000 /dev/urandom >"$folder/good.bin"
ln -s "$folder/nothing-here" "$folder/gone-link"

# The service's environment, then its command line word by word: an unquoted $NAME stands for the words
# of that variable's value, as systemd splits it.
environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
# A sanitizer build's own settings (its suppressions) go along; the shipped program has none.
for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!variable:-}" ] || environment+=("$variable=${!variable}")
done
while IFS= read -r assignment; do
  environment+=("$(expand "$assignment")")
done < <(setting Environment)
# The administrator's options of this folder, in the file the service reads when it is there (here a copy
# of this test's; its settings come after the service's own, and win).
options_file=$(expand "$(setting EnvironmentFile)")
options_file=${options_file#-}
[ "$options_file" = "/etc/quorvex/$instance.conf" ] || fail "the options of a folder are not read from /etc/quorvex"
printf '# the options of one folder\nQVX_OPTIONS=--remember --jobs 2\n' >"$work/options.conf"
while IFS= read -r assignment; do
  [[ $assignment =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] && environment+=("$assignment")
done <"$work/options.conf"
command=()
read -ra words <<<"$(expand "$exec_line")"
for word in "${words[@]}"; do
  if [[ $word =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
    value=
    for assignment in "${environment[@]}"; do
      [ "${assignment%%=*}" = "${BASH_REMATCH[1]}" ] && value=${assignment#*=}
    done
    read -ra split <<<"$value"
    command+=("${split[@]}")
  else
    command+=("$word")
  fi
done

# The sandbox: the capabilities the unit bounds, the scheduling it asks for, no new privileges.
capabilities=$(setting CapabilityBoundingSet | tr 'A-Z ' 'a-z,' | sed 's/cap_/+/g')
for expected in IOSchedulingClass=idle Nice=19 CPUSchedulingPolicy=batch NoNewPrivileges=yes \
  ProtectSystem=strict ProtectHome=read-only PrivateTmp=yes UMask=0022; do
  grep -qx "$expected" "$service" || fail "the service no longer says $expected; this test sets up the sandbox as it did"
done
writable=(/var/lib/prometheus/node-exporter)
grep -qx 'ReadWritePaths=-/var/lib/prometheus/node-exporter' "$service" || fail "the metrics folder is not writable"
state=$(setting StateDirectory)
[ -z "$state" ] || writable+=("/var/lib/$state")

# Inside a private mount namespace: the package over the system, systemd's check; then fresh /tmp and
# /var/tmp (PrivateTmp), the writable folders on folders of this test (as if node_exporter were
# installed), every other mount read-only (ProtectSystem=strict and ProtectHome=read-only together; the
# kernel's own file systems stay as they are), and the command line.
inside() {
  set -euo pipefail
  local root=$1 work=$2 instance=$3 capabilities=$4 open=$5
  shift 5
  local path
  for path in usr/bin usr/lib/systemd/system usr/share/man; do
    if [ -d "$root/$path" ]; then
      mount -t overlay "quorvex-$path" -o "lowerdir=$root/$path:/$path" "/$path"
    fi
  done
  (cd "$work" && systemd-analyze verify "qvx-scan@$instance.service" "qvx-scan@$instance.timer" \
    >"$work/out/verify" 2>&1 || echo "exit status $?" >>"$work/out/verify")

  # Every mount read-only first, while none is hidden yet by the fresh ones below.
  local mount_point
  while read -r mount_point; do
    mount_point=$(printf '%b' "$mount_point")
    case "$mount_point" in /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;; esac
    # A mount that cannot be made read-only (another test's file system going away meanwhile) is taken
    # out of this namespace instead.
    mount -o remount,bind,ro "$mount_point" 2>/dev/null || umount -l "$mount_point" ||
      { echo "cannot make $mount_point read-only" >&2; return 3; }
  done < <(awk '{ print $5 }' /proc/self/mountinfo)
  mount -t tmpfs -o mode=1777 private-tmp /tmp
  mount -t tmpfs -o mode=1777 private-tmp /var/tmp
  mount -t tmpfs -o mode=755 var-lib /var/lib
  # What the service writes on its output goes to the journal, outside the sandbox: here, to this folder.
  # A bind takes the read-only flag of its source: each is made writable again.
  for path in $open; do
    mkdir -p "$path"
    mount --bind "$work/writable$path" "$path"
    mount -o remount,bind,rw "$path"
  done
  mount --bind "$work/out" "$work/out"
  mount -o remount,bind,rw "$work/out"
  mount -o remount,bind,ro /var/lib
  if touch "$work/probe" 2>/dev/null || touch /root/.qvx-probe 2>/dev/null || touch /var/lib/probe 2>/dev/null; then
    echo "the sandbox is not read-only" >&2
    return 3
  fi
  umask 0022
  local status=0
  setpriv --no-new-privs --bounding-set "-all,$capabilities" \
    ionice -c3 nice -n19 chrt -b 0 env -i "$@" >"$work/out/stdout" 2>"$work/out/stderr" || status=$?
  echo "$status" >"$work/out/status"
}
for path in "${writable[@]}"; do mkdir -p "$work/writable$path"; done
unshare --mount --propagation private bash -c "$(declare -f inside); inside \"\$@\"" inside \
  "$root" "$work" "$instance" "$capabilities" "${writable[*]}" "${environment[@]}" "${command[@]}" ||
  fail "cannot set up the namespace"
verify=$(cat "$work/out/verify")
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
echo "systemd-analyze verify: clean"
status=$(cat "$work/out/status")
show() { echo "--- command: ${command[*]}"; echo "--- exit status $status"; echo "--- stdout"; cat "$work/out/stdout"; echo "--- stderr"; cat "$work/out/stderr"; }

# A scan with a failure ends with status 1 (the unit fails); the journal gets the failed path with its
# reason and a summary; the figures are in the metrics file that node_exporter reads; the catalogue of
# --remember and the last report are in the state folder.
[ "$status" -eq 1 ] || { show; fail "the service's scan ended with status $status, not 1"; }
[ "$(cat "$work/out/stdout")" = "$folder/gone-link	link target missing" ] ||
  { show; fail "the journal does not get the failed path with its reason"; }
grep -q "^Scan complete: 1 / 2 files, .*failures: 1$" "$work/out/stderr" || { show; fail "no summary line"; }
metrics=$work/writable/var/lib/prometheus/node-exporter/quorvex-$instance.prom
[ -f "$metrics" ] || { show; fail "no metrics file from the service's scan"; }
for line in "qvx_scan_completed{folder=\"$folder\"} 1" "qvx_scan_failed_files{folder=\"$folder\"} 1" \
  "qvx_scan_silent_changes{folder=\"$folder\"} 0" "qvx_scan_exit_status{folder=\"$folder\"} 1"; do
  grep -qxF "$line" "$metrics" || { cat "$metrics"; fail "the metrics file lacks: $line"; }
done
state=$work/writable/var/lib/quorvex
ls "$state"/catalogues/*.sqlite >/dev/null 2>&1 || { show; fail "no catalogue in the state folder"; }
grep -qF "$folder/gone-link" "$state/last-scan-$instance.csv" || { show; fail "no report in the state folder"; }
echo "the service's command line ran from the package's tree in its sandbox"
