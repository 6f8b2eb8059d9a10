#!/usr/bin/env bash
# The packages installed by dpkg into a root of their own (their maintainer scripts run as dpkg runs them
# there, with DPKG_ROOT), scans enabled and run as the units would leave them, then removed and purged:
# a removal keeps the scans' state, a purge leaves nothing of the package behind, and what belongs to
# others (their links, their metrics files, the administrator's options) stays.
# Usage: package_purge.sh PACKAGE_DIR
set -euo pipefail
packages=$1
fail() { echo "package_purge: $*" >&2; exit 1; }
command -v dpkg >/dev/null || { echo "SKIP: dpkg is not installed"; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/var/lib/dpkg/{info,updates,triggers} "$root"/var/log
touch "$root"/var/lib/dpkg/status "$root"/var/lib/dpkg/available
dpkg_in_root() {
  dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
    --log="$root/var/log/dpkg.log" "$@" >"$root/dpkg.out" 2>&1 || { cat "$root/dpkg.out"; fail "dpkg $*"; }
}
mapfile -t debs < <(ls "$packages"/*.deb)
dpkg_in_root --install "${debs[@]}"
names=$(for deb in "${debs[@]}"; do dpkg-deb --field "$deb" Package; done)

# What a week of scans leaves: a timer enabled for a folder, its figures, a catalogue and a report, the
# timer's stamp; beside them, others' links and figures, and the administrator's options.
wants=$root/etc/systemd/system/timers.target.wants
mkdir -p "$wants" "$root/etc/systemd/system/multi-user.target.wants" "$root/var/lib/prometheus/node-exporter" \
  "$root/var/lib/quorvex/catalogues" "$root/var/lib/systemd/timers" "$root/etc/quorvex"
ln -s /usr/lib/systemd/system/qvx-scan@.timer "$wants/qvx-scan@srv-backup.timer"
ln -s /lib/systemd/system/ssh.service "$root/etc/systemd/system/multi-user.target.wants/ssh.service"
ours=("$wants/qvx-scan@srv-backup.timer" "$root/var/lib/prometheus/node-exporter/quorvex-srv-backup.prom"
  "$root/var/lib/quorvex/catalogues/0123456789abcdef.sqlite" "$root/var/lib/quorvex/last-scan-srv-backup.csv"
  "$root/var/lib/systemd/timers/stamp-qvx-scan@srv-backup.timer")
others=("$root/etc/systemd/system/multi-user.target.wants/ssh.service"
  "$root/var/lib/prometheus/node-exporter/node.prom" "$root/etc/quorvex/srv-backup.conf")
for file in "${ours[@]:1}" "${others[@]:1}"; do echo x >"$file"; done

# A removal keeps the state, for a later install.
# shellcheck disable=SC2086 # one package name per word
dpkg_in_root --remove $names
for file in "${ours[@]}" "${others[@]}"; do
  [ -e "$file" ] || [ -L "$file" ] || fail "the removal took ${file#"$root"}"
done
[ ! -e "$root/usr/bin/qvx-cli" ] || fail "the removal left the program"

# A purge takes what the scans left, and nothing of others.
# shellcheck disable=SC2086
dpkg_in_root --purge $names
for file in "${ours[@]}"; do
  if [ -e "$file" ] || [ -L "$file" ]; then fail "the purge left ${file#"$root"}"; fi
done
[ ! -e "$root/var/lib/quorvex" ] || fail "the purge left /var/lib/quorvex"
for file in "${others[@]}"; do
  [ -e "$file" ] || [ -L "$file" ] || fail "the purge took ${file#"$root"}, which is not the package's"
done
# Nothing of the package's own files is left but empty folders and dpkg's records.
left=$(find "$root" -mindepth 1 \( -type f -o -type l \) -not -path "$root/var/lib/dpkg/*" \
  -not -path "$root/var/log/*" -not -path "$root/dpkg.out" | sed "s|^$root||" | sort)
expected=$(for file in "${others[@]}"; do echo "${file#"$root"}"; done | sort)
[ "$left" = "$expected" ] || fail "after the purge, left: $left"
echo "package_purge: a removal keeps the scans' state, a purge leaves nothing"
