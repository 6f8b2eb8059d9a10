#!/usr/bin/env bash
# qvx-cli's options as --help lists them are the ones the man page describes and the bash completion
# offers: none missing from either, and neither naming one that the program does not know.
# Usage: options_qvx_cli.sh QVX_CLI MAN_PAGE COMPLETION_FILE
set -uo pipefail
qvx_cli=$1
man_page=$2
completion=$3

failed=0
compare() { # compare WHAT EXPECTED GOT: both sorted lists of options, one a line
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$2") <(printf '%s\n' "$3") | tr '\n' ' ')
  extra=$(comm -13 <(printf '%s\n' "$2") <(printf '%s\n' "$3") | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "FAIL: $1 lacks: $missing"
    failed=1
  fi
  if [ -n "$extra" ]; then
    echo "FAIL: $1 names options that --help does not: $extra"
    failed=1
  fi
}

# --help: the options section's lines that start with an option, as "  -j, --jobs N   read ...".
help_text=$("$qvx_cli" --help) || { echo "FAIL: qvx-cli --help failed"; exit 1; }
help_options=$(printf '%s\n' "$help_text" | sed -n '/^Options:$/,/^$/p' |
  grep -oE '^  -[-a-z0-9]+(, -[-a-z0-9]+)*' | tr ',' '\n' | tr -d ' ' | sort -u)
if [ "$(printf '%s\n' "$help_options" | wc -l)" -lt 10 ]; then
  echo "FAIL: too few options read from --help: $help_options"
  exit 1
fi

# The man page: the tags of its OPTIONS section (the line after each .TP), with "\-" read as "-".
man_source=$(sed 's/\\-/-/g' "$man_page")
man_tags=$(printf '%s\n' "$man_source" | sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' | grep -A1 '^\.TP' |
  grep -v '^\.TP\|^--$' | grep -oE '(^|[ "])-[-a-z0-9]+' | tr -d ' "' | sort -u)
compare "the man page's OPTIONS section" "$help_options" "$man_tags"

# The completion: what it offers for a lone "-", which is every option and the end of options.
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  [ "$failed" -eq 0 ] || exit 1
  echo "SKIP: bash-completion is not installed"
  exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion"
COMP_WORDS=(qvx-cli -)
COMP_CWORD=1
COMP_LINE="qvx-cli -"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_qvx_cli qvx-cli - qvx-cli
offered=$(printf '%s\n' "${COMPREPLY[@]}" | grep -vx -- '--' | sort -u)
compare "the completion" "$help_options" "$offered"

[ "$failed" -eq 0 ] && echo "options: --help, the man page and the completion agree"
