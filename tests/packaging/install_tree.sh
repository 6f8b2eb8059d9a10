#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the programs from there, on the offscreen
# platform, with a home folder of their own: the layout, the versions, the texts and skins where the
# programs look for them, and the desktop entries as the desktop reads them.
# Usage: install_tree.sh CMAKE BUILD-DIR
set -euo pipefail
cmake=$1
build=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_tree: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

share=$prefix/share
for f in bin/qvx bin/qvx-cli bin/Wrenlift \
         share/quorvex/readme.txt share/quorvex/changelog.txt share/quorvex/licence.txt \
         share/quorvex/skins/Aurora/skin.qss share/quorvex/skins/Ink/skin.qss \
         share/applications/org.example.quorvex.Quorvex.desktop \
         share/applications/org.example.quorvex.Wrenlift.desktop \
         share/kio/servicemenus/org.example.quorvex.Quorvex.validate.desktop \
         share/icons/hicolor/scalable/apps/org.example.quorvex.Quorvex.svg \
         share/icons/hicolor/scalable/apps/org.example.quorvex.Wrenlift.svg; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
for size in 32 48 64 128 256; do
  for app in Quorvex Wrenlift; do
    icon=$share/icons/hicolor/${size}x${size}/apps/org.example.quorvex.$app.png
    [ -f "$icon" ] || fail "missing $icon"
    # The picture's size must be the folder's: PNG keeps width and height at bytes 17-24.
    [ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "$size $size" ] \
      || fail "$icon is not ${size}x${size}"
  done
done

# The desktop entries: valid, and naming programs and icons that the install provides.
for entry in "$share"/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "$entry does not validate"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -n 1)
  [ -x "$prefix/bin/$exec_name" ] || fail "$entry starts $exec_name, which is not installed"
  icon_name=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$share/icons/hicolor/256x256/apps/$icon_name.png" ] || fail "$entry shows icon $icon_name, which is not installed"
done
grep -qx 'MimeType=inode/directory;' "$share/applications/org.example.quorvex.Quorvex.desktop" \
  || fail "Quorvex is not offered for folders"

# Programs see only the prefix: their own home and configuration. No data path names the prefix: the
# programs find their data folder from where they are installed.
export HOME=$prefix/home XDG_CONFIG_HOME=$prefix/home/.config XDG_DATA_HOME=$prefix/home/.local/share
export XDG_DATA_DIRS=$prefix/nothing-here XDG_RUNTIME_DIR=$prefix/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'

[ "$("$prefix/bin/qvx-cli" --version)" = "qvx-cli 1.5.0.25" ] || fail "qvx-cli --version"
[ "$("$prefix/bin/qvx" --version)" = "qvx 1.5.0.25" ] || fail "qvx --version"
"$prefix/bin/qvx" --help | grep -q '\[folder\]' || fail "qvx --help does not name the folder argument"
# The installed texts and skins are read whole: qvx-cli finds no failure in them.
"$prefix/bin/qvx-cli" --quiet "$share/quorvex" || fail "qvx-cli cannot read the installed data folder"

# The windows: each program starts from the prefix and keeps its window open until it is ended.
# A program that cannot start (a missing library or plug-in) or that crashes on the way ends early.
for program in "qvx $share" "Wrenlift -NAME:Demo -VERSION:1.0 -URL:http://127.0.0.1:9/pad.xml"; do
  # shellcheck disable=SC2086 # each entry is a program and its arguments, split at blanks on purpose
  set -- $program
  status=0
  timeout 4 "$prefix/bin/$1" "${@:2}" >"$prefix/out.txt" 2>&1 || status=$?
  [ "$status" -eq 124 ] || { cat "$prefix/out.txt" >&2; fail "$1 ended by itself with status $status"; }
done
# A real crash leaves a report in the user's data folder, and the next start says where it is.
reports=$XDG_DATA_HOME/wrenlift/crash-reports
"$prefix/bin/Wrenlift" -NAME:Demo -VERSION:1.0 -URL:http://127.0.0.1:9/pad.xml >"$prefix/out.txt" 2>&1 &
pid=$!
# Once the program catches SIGSYS (bit 31 of the caught-signal mask), the last signal its crash handler
# takes, that handler is in place for SIGSEGV too. Not SIGSEGV itself: a sanitizer's runtime catches it
# from the start, before the program's own handler.
for _ in $(seq 200); do
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$mask" ] && (( 16#$mask & (1 << 30) )) && break
  kill -0 "$pid" 2>/dev/null || { cat "$prefix/out.txt" >&2; fail "Wrenlift ended before its crash handler was in place"; }
  sleep 0.05
done
kill -SEGV "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 139 ] || fail "Wrenlift ended with status $status after SIGSEGV, not by the signal"
reports_found=("$reports"/new/crash-*.txt)
report=${reports_found[0]}
[ -f "$report" ] || fail "no crash report in $reports/new"
grep -qx 'Program: Wrenlift' "$report" && grep -qx 'Reason: signal 11 (SIGSEGV)' "$report" \
  && grep -qx 'Stack:' "$report" || { cat "$report" >&2; fail "the crash report lacks program, reason or stack"; }
status=0
timeout 4 "$prefix/bin/Wrenlift" -NAME:Demo -VERSION:1.0 -URL:http://127.0.0.1:9/pad.xml >"$prefix/out.txt" 2>&1 || status=$?
moved=$reports/$(basename "$report")
grep -qF "$moved" "$prefix/out.txt" && [ -f "$moved" ] \
  || { cat "$prefix/out.txt" >&2; fail "the start after the crash does not say where the report is"; }

echo "install_tree: ok"
