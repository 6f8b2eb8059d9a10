#!/usr/bin/env bash
# Checks the Debian packages that package_build.sh built: what each holds and needs, and lintian, with no
# errors and no warnings. The informational tags that remain are explained in the operations guide's packaging
# section.
# Usage: package_lintian.sh PACKAGE_DIR
set -euo pipefail
packages=$1
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
# Contents that Debian expects, beyond what lintian checks by name.
listing=$(for deb in "$packages"/*.deb; do dpkg-deb --contents "$deb"; done)
for f in ./usr/share/doc/quorvex/changelog.gz ./usr/share/doc/quorvex/copyright \
  ./usr/share/man/man1/qvx.1.gz ./usr/share/man/man1/qvx-cli.1.gz ./usr/share/man/man1/Wrenlift.1.gz \
  ./usr/share/bash-completion/completions/qvx-cli; do
  grep -q " $f\$" <<<"$listing" || { echo "missing from the packages: $f"; exit 1; }
done
# Two packages: quorvex-server for servers (qvx-cli with its units, manual page, completion and alerting
# rules, on Qt Core alone), and quorvex with the windows, which depends on it.
server=$(ls "$packages"/quorvex-server_*.deb)
desktop=$(ls "$packages"/quorvex_*.deb)
server_files=$(dpkg-deb --contents "$server")
for f in ./usr/bin/qvx-cli ./usr/lib/systemd/system/qvx-scan@.service ./usr/lib/systemd/system/qvx-scan@.timer \
  ./usr/share/man/man1/qvx-cli.1.gz ./usr/share/bash-completion/completions/qvx-cli \
  ./usr/share/quorvex/monitoring/quorvex-alerts.yml ./usr/share/quorvex/monitoring/quorvex-alerts.test.yml; do
  grep -q " $f\$" <<<"$server_files" || { echo "missing from the server package: $f"; exit 1; }
done
if grep -qE ' \./usr/bin/(qvx|Wrenlift)$|/applications/' <<<"$server_files"; then
  echo "the server package holds desktop programs"
  exit 1
fi
server_needs="$(dpkg-deb --field "$server" Depends), $(dpkg-deb --field "$server" Recommends)"
if grep -qE 'libqt6(gui|widgets|dbus|network)|qt6-wayland' <<<"$server_needs"; then
  echo "the server package needs graphical libraries: $server_needs"
  exit 1
fi
grep -q 'quorvex-server (= ' <<<"$(dpkg-deb --field "$desktop" Depends)" ||
  { echo "the desktop package does not depend on the server package"; exit 1; }
lintian --fail-on error,warning --tag-display-limit 0 "$packages"/*.deb
echo "lintian: no errors, no warnings"
