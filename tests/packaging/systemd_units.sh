#!/usr/bin/env bash
# The scheduled-scan units as installed pass systemd's own check, with not even a warning (systemd only
# warns about unknown or misspelt settings and then ignores them). The instance names a folder the way
# systemd-escape --path does it.
# Usage: systemd_units.sh UNIT_DIR QVX_CLI
set -uo pipefail
units=$1
program=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The units name the installed program; point them at the one just built.
sed -E "s|^ExecStart=[^ ]*/qvx-cli |ExecStart=$program |" "$units/qvx-scan@.service" >"$work/qvx-scan@.service"
cp "$units/qvx-scan@.timer" "$work/"
grep -q "^ExecStart=$program " "$work/qvx-scan@.service" || { echo "no ExecStart running qvx-cli"; exit 1; }

instance=$(systemd-escape --path /srv/backup)
cd "$work" || exit 1
# The manual page is checked by the package test; here it is not installed yet.
output=$(systemd-analyze verify --man=no "./qvx-scan@$instance.service" "./qvx-scan@$instance.timer" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
  echo "systemd-analyze verify (exit $status):"
  echo "$output"
  exit 1
fi
echo "systemd units: verified"
