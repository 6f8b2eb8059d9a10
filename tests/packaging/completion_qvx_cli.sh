#!/usr/bin/env bash
# The bash completion of qvx-cli: options by prefix, and only folders where a folder is expected.
# Usage: completion_qvx_cli.sh COMPLETION_FILE
set -uo pipefail
completion=$1
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "SKIP: bash-completion is not installed"
  exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir alpha albums
touch alfalfa.txt alpaca.prom alpaca.csv

complete_line() { # prints the candidates for the words given, the last one being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _qvx_cli qvx-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failed=0
expect() { # expect WANTED WORDS...
  local wanted=$1
  shift
  local got
  got=$(complete_line "$@")
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: '$*' completed to '$got', expected '$wanted'"
    failed=1
  fi
}

expect "--export --export-csv --export-hashes " qvx-cli --ex
expect "--export-csv --export-hashes " qvx-cli --export-
expect "--read-online-only --reasons --remember " qvx-cli --re
expect "--read-online-only " qvx-cli --read
expect "--remember " qvx-cli --rem
expect "--json " qvx-cli --js
expect "--strict " qvx-cli --st
expect "--slow-read " qvx-cli --sl
expect " " qvx-cli --slow-read al  # nothing offered
expect "alpaca.csv alpha " qvx-cli --export-csv alp
expect "--null " qvx-cli --nu
expect "--metrics " qvx-cli --me
expect " " qvx-cli --jobs al  # nothing offered
expect "albums alpha " qvx-cli al
expect "albums alpha " qvx-cli --export al
expect "albums alpha " qvx-cli -q --export al
expect "albums alpaca.prom alpha " qvx-cli --metrics al
[ "$failed" -eq 0 ] && echo "completion: all cases passed"
exit "$failed"
