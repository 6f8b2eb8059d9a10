#!/usr/bin/env bash
# Checks the Debian packages that package_build.sh built with lintian: no errors and no warnings. The
# informational tags that remain are explained in the README's packaging section.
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
lintian --fail-on error,warning --tag-display-limit 0 "$packages"/*.deb
echo "lintian: no errors, no warnings"
