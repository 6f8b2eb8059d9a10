#!/usr/bin/env bash
# Builds the Debian package from this build tree with CPack and checks it with lintian: no errors and no
# warnings. The informational tags that remain are explained in the README's packaging section.
# Usage: package_lintian.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build=$2
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/*.deb)
# Contents that Debian expects, beyond what lintian checks by name.
listing=$(dpkg-deb --contents "$deb")
for f in ./usr/share/doc/quorvex/changelog.gz ./usr/share/doc/quorvex/copyright \
  ./usr/share/man/man1/qvx.1.gz ./usr/share/man/man1/qvx-cli.1.gz ./usr/share/man/man1/Wrenlift.1.gz \
  ./usr/share/bash-completion/completions/qvx-cli; do
  grep -q " $f\$" <<<"$listing" || { echo "missing from the package: $f"; exit 1; }
done
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "lintian: no errors, no warnings"
