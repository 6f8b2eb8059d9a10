#!/usr/bin/env bash
# Lists, NUL-separated and relative to the top of the tree, every shell script that git tracks: files named
# *.sh and files whose first line starts a shell.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z | while IFS= read -r -d '' file; do
  case "$file" in
    *.sh) printf '%s\0' "$file" ;;
    *) if [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b'; then printf '%s\0' "$file"; fi ;;
  esac
done
