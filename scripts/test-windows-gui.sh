#!/usr/bin/env bash
# The Windows programs under Wine, on a virtual display (Xvfb), after scripts/build-windows.sh:
#   1. the windowed tests that Wine can run (CTest in the Windows build folder);
#   2. the installer of this build, silently, into Program Files of a fresh Wine prefix; a short run of
#      each program; pictures of qvx scanning and of Wrenlift's pages (docs/screenshots/windows);
#   3. the update loop: a newer installer (the same sources called version $newer) and a PAD file served
#      from 127.0.0.1; the installed Wrenlift.exe finds it, downloads it and runs it through its link; the
#      installer is answered as a user would (Enter: Install, Enter: Finish); then the installed qvx.exe
#      must carry the newer version, and the uninstaller must leave nothing behind.
#   scripts/test-windows-gui.sh [--no-tests] [--no-pictures]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
newer=${QVX_NEWER_VERSION:-9.0.0.1}
run_tests=1
pictures=1
for arg in "$@"; do
  case "$arg" in
    --no-tests) run_tests=0 ;;
    --no-pictures) pictures=0 ;;
    *) echo "test-windows-gui: unknown option $arg" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh" windows windows-qt
[ -f "$build/CMakeCache.txt" ] || { echo "test-windows-gui: run scripts/build-windows.sh first" >&2; exit 1; }
started=$(date +%s)
step() { echo "== $(($(date +%s) - started)) s: $*"; }

work=$(mktemp -d)
xvfb_pid=""
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  WINEPREFIX=$work/prefix wineserver --kill 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 1. The Qt tests (label "qt"; the cores' tests run in their own cross build, scripts/test-windows.sh), in
# the build folder's own Wine prefix, on Qt's offscreen platform: no display needed. Those below still fail
# under Wine on what their cases take from Linux or on faults not yet fixed (docs/windows.md lists them);
# QVX_WINE_SKIP= runs them too.
known_failing='tst_ProgramFiles'
known_failing+='|tst_UpdateParameterReader|tst_InstallerSignatureCheck|tst_HttpClient'
known_failing+='|tst_FMain|tst_FMainSigning|tst_FMainFlow'
if [ "$run_tests" = 1 ]; then
  step "Qt tests under Wine"
  (cd "$build" && ctest --output-on-failure --timeout 300 -j2 -L qt -R "${QVX_WINE_TESTS:-.}" \
    -E "^(${QVX_WINE_SKIP-$known_failing})\$")
  step "Qt tests done"
  # The catalogue of file contents (a GoogleTest test, not labelled "qt"): its cases that need POSIX skip.
  step "the catalogue's tests under Wine"
  (cd "$build" && ctest --output-on-failure --timeout 300 -R '^tst_ContentCatalogue$')
fi

# The older release is this build; the newer one the same sources under another version number.
current=$(sed -n 's/^QVX_VERSION_EFFECTIVE:INTERNAL=//p' "$build/CMakeCache.txt")
older_setup=$build/packages/quorvex-$current-setup.exe
[ -f "$older_setup" ] || { echo "test-windows-gui: $older_setup is missing" >&2; exit 1; }
newer_build=$build-newer
step "building the newer release ($newer)"
WINDOWS_BUILD_DIR=$newer_build "$root/scripts/build-windows.sh" -DQVX_VERSION_OVERRIDE="$newer" \
  -DQVX_BUILD_TESTS=OFF >/dev/null
newer_setup=$newer_build/packages/quorvex-$newer-setup.exe

# A display of our own, and a Wine prefix that knows nothing of earlier runs.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export LANG=C.UTF-8 LC_ALL=C.UTF-8
step "a fresh Wine prefix"
wineboot --init >"$work/wine.log" 2>&1
wineserver --wait
# No window manager on the virtual display: Wine draws the windows' frames itself, as Windows would.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Windows' dialog font, where Windows keeps its fonts. Without it Wine stands in the first host font it
# finds for "MS Shell Dlg", here DejaVu Math TeX Gyre, whose glyph boxes are four times its line: Qt's
# line edits centre their text on that box, and the folder field showed no text at all.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
# The folders the programs see lie on a drive D: of their own, so the pictures show D:\... paths.
mkdir -p "$work/d"
ln -sfn "$work/d" "$WINEPREFIX/dosdevices/d:"

program_files=$WINEPREFIX/drive_c/Program\ Files/Quorvex
installed_qvx='C:\Program Files\Quorvex\qvx.exe'
installed_wrenlift='C:\Program Files\Quorvex\Wrenlift.exe'

# The version in the uninstall key and in qvx.exe's version resource (read by Wrenlift's own reader).
registry_version() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex' /v DisplayVersion 2>/dev/null |
    tr -d '\r' | awk '/DisplayVersion/ {print $3}'
}
pad_url=""
installed_version() {
  wine "$installed_wrenlift" -CHECK "-FILE:$installed_qvx" "-URL:$pad_url" 2>/dev/null | tr -d '\r' |
    sed -n 's/^Installed version: //p'
}
wait_for() { # wait_for SECONDS DESCRIPTION COMMAND...
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(date +%s) + seconds))
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "test-windows-gui: timed out waiting for $what" >&2
      shoot "failure-$(date +%s)" || true
      exit 1
    fi
    sleep 0.5
  done
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1; }
has_window() { [ -n "$(window_of "$1")" ]; }
press() { # press WINDOW-TITLE KEY: the key as typed on the keyboard, into that window
  xdotool windowfocus --sync "$(window_of "$1")"
  xdotool key "$2"
}
# The lowest row of link-blue pixels in a picture, and the first such pixel in it: "x y".
find_link() {
  convert "$1" txt:- | awk -F'[,: ]+' '/#0000FF/ { if ($2 > y) { y = $2; x = $1 } } END { if (y) print x + 1, y }'
}
shots=$root/docs/screenshots/windows
shoot() { # shoot NAME [WINDOW-TITLE]: the window (with Wine's frame) or the whole screen
  [ "$pictures" = 1 ] || return 0
  mkdir -p "$shots"
  local id=""
  [ -n "${2:-}" ] && id=$(window_of "$2")
  if [ -n "$id" ]; then
    import -window "$id" "$shots/$1.png"
  else
    import -window root "$shots/$1.png"
  fi
  echo "picture: docs/screenshots/windows/$1.png"
}

# 2. The older release installed as an update's user has it: silently, per machine.
step "installing $current"
wine "$older_setup" /S
wineserver --wait
[ -f "$program_files/qvx.exe" ] || { echo "test-windows-gui: qvx.exe was not installed" >&2; exit 1; }
[ "$(registry_version)" = "$current" ] || { echo "test-windows-gui: uninstall key: $(registry_version)" >&2; exit 1; }
wine reg query 'HKLM\Software\Classes\Directory\shell\Quorvex' | tr -d '\r' | grep -q 'Validate with Quorvex'
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvex/Quorvex.lnk" ]

step "a short run of each program"
wine "$installed_qvx" --version | tr -d '\r'
wine "$installed_wrenlift" --version | tr -d '\r'
tree=$work/d/Archive
tree_win='D:\Archive'
mkdir -p "$tree/Photos" "$tree/Documents"
for i in $(seq 1 40); do head -c 200000 /dev/urandom >"$tree/Photos/IMG_$i.jpg"; done
printf 'notes\n' >"$tree/Documents/Notes.txt"
wine 'C:\Program Files\Quorvex\qvx-cli.exe' "$tree_win" | tr -d '\r' | tail -n 3

# The catalogue of file contents, in its default place (the user's %LOCALAPPDATA%): recorded, verified,
# then one byte of one file changed with its modification time put back, as bit rot leaves it; the third
# scan must name exactly that file. Its checksum list is checked by Debian's xxhsum on this side.
step "qvx-cli.exe --remember"
installed_cli='C:\Program Files\Quorvex\qvx-cli.exe'
kept=$work/d/Kept
mkdir -p "$kept/Photos" "$kept/Documents"
for i in 1 2 3; do head -c 100000 /dev/urandom >"$kept/Photos/IMG_$i.jpg"; done
printf 'notes\n' >"$kept/Documents/Notes été.txt"
remember() { wine "$installed_cli" --remember 'D:\Kept' 2>&1 | tr -d '\r'; }
output=$(remember)
[[ "$output" == *'only recorded'* ]] || { echo "test-windows-gui: first scan: $output" >&2; exit 1; }
output=$(remember)
[[ "$output" == *'4 unchanged, 0 changed'* ]] || { echo "test-windows-gui: repeat scan: $output" >&2; exit 1; }
rotten=$kept/Photos/IMG_2.jpg
touch -r "$rotten" "$work/time"
printf '\x5a' | dd of="$rotten" bs=1 seek=500 conv=notrunc status=none
touch -r "$work/time" "$rotten"
status=0
third=$(wine "$installed_cli" --remember 'D:\Kept' 2>/dev/null | tr -d '\r') || status=$?
[ "$status" = 1 ] && [ "$third" = 'D:\Kept\Photos\IMG_2.jpg' ] ||
  { echo "test-windows-gui: the silent change was reported as (exit $status): $third" >&2; exit 1; }
ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/quorvex/catalogues/*.sqlite >/dev/null
wine "$installed_cli" --export-hashes 'D:\kept.xxh128' 'D:\Kept' >/dev/null
status=0
(cd "$kept" && xxhsum -c ../kept.xxh128) >"$work/xxhsum.log" 2>&1 || status=$?
[ "$status" = 1 ] && [ "$(grep -c ': OK$' "$work/xxhsum.log")" = 3 ] &&
  grep -qx 'Photos/IMG_2.jpg: FAILED' "$work/xxhsum.log" ||
  { echo "test-windows-gui: xxhsum -c of the exported list:" >&2; cat "$work/xxhsum.log" >&2; exit 1; }
# A file gone since: listed as Windows shows paths, not as the catalogue stores them.
rm "$kept/Documents/Notes été.txt"
remember >/dev/null || true
gone=$(wine "$installed_cli" --gone 'D:\Kept' 2>/dev/null | tr -d '\r')
[ "$gone" = 'D:\Kept\Documents\Notes été.txt' ] || { echo "test-windows-gui: gone: $gone" >&2; exit 1; }
echo "catalogue: the silent change found, the checksum list checked by xxhsum, the gone file listed"

# qvx scanning: a large sparse file keeps the scan under way long enough to be pictured.
truncate -s 24G "$tree/Family 2023.mkv"
wine "$installed_qvx" "$tree_win" >"$work/qvx.log" 2>&1 &
qvx_pid=$!
wait_for 60 "the qvx window" has_window Quorvex
sleep 2 # the first paint
# A first start asks for the licence agreement first: "I agree" (Alt+A).
if has_window "Licence"; then press Licence alt+a; sleep 1; fi
press Quorvex Return # Enter in the folder field starts the scan
sleep 3
shoot qvx-scanning Quorvex

# While qvx runs, its files cannot be replaced: the installer asks for it to be closed (Cancel leaves
# everything as it was), a silent installer or uninstaller ends with exit code 2 and changes nothing.
step "the installer and uninstaller while qvx runs"
status=0
wine "$newer_setup" >"$work/setup-running.log" 2>&1 &
setup_pid=$!
wait_for 60 "the installer's question" has_window "Quorvex Setup"
sleep 1
shoot installer-close-quorvex "Quorvex Setup"
press "Quorvex Setup" Escape # Cancel
wait "$setup_pid" || status=$?
[ "$status" = 2 ] || { echo "test-windows-gui: installer cancelled while qvx ran: exit $status" >&2; exit 1; }
status=0
wine "$newer_setup" /S || status=$?
[ "$status" = 2 ] || { echo "test-windows-gui: silent installer while qvx ran: exit $status" >&2; exit 1; }
status=0
# _?= runs the uninstaller in place, so that its exit code is its own. NSIS takes it only unquoted, up to
# the end of the line: Wine would quote one argument holding a blank, so the folder goes as two.
wine "$program_files/Uninstall.exe" /S '_?=C:\Program' 'Files\Quorvex' || status=$?
[ "$status" = 2 ] || { echo "test-windows-gui: silent uninstaller while qvx ran: exit $status" >&2; exit 1; }
[ "$(registry_version)" = "$current" ] && [ -f "$program_files/qvx.exe" ] ||
  { echo "test-windows-gui: the installation changed while qvx ran" >&2; exit 1; }

press Quorvex Escape # stop
sleep 1
press Quorvex ctrl+q
wait "$qvx_pid" || true

# 3. The loop: a PAD file that offers the newer installer, served from 127.0.0.1.
site=$work/site
mkdir -p "$site"
cp "$newer_setup" "$site/"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pad_url=http://127.0.0.1:$port/quorvex.xml
cat >"$site/quorvex.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <Program_Info>
    <Program_Name>Quorvex</Program_Name>
    <Program_Version>$newer</Program_Version>
    <File_Info>
      <Filename_Versioned>$(basename "$newer_setup")</Filename_Versioned>
      <File_Size_K>$(($(stat -c %s "$newer_setup") / 1024))</File_Size_K>
    </File_Info>
  </Program_Info>
  <Web_Info>
    <Download_URLs>
      <Primary_Download_URL>http://127.0.0.1:$port/$(basename "$newer_setup")</Primary_Download_URL>
    </Download_URLs>
  </Web_Info>
</XML_DIZ_INFO>
EOF
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$work/server.log" 2>&1 &
server_pid=$!
wait_for 20 "the local server" curl -sf -o /dev/null "$pad_url"

step "Wrenlift -CHECK against the served PAD file"
[ "$(installed_version)" = "$current" ] || { echo "test-windows-gui: installed version: $(installed_version)" >&2; exit 1; }

step "Wrenlift's wizard: check, download, run"
store=$work/d/Downloads
mkdir -p "$store"
wine "$installed_wrenlift" -NAME:Quorvex "-FILE:$installed_qvx" "-URL:$pad_url" "-STORE:D:\Downloads" \
  >"$work/wrenlift.log" 2>&1 &
wrenlift_pid=$!
wait_for 60 "Wrenlift's window" has_window Wrenlift
sleep 2
shoot wrenlift-welcome Wrenlift
press Wrenlift Return # Next: check
sleep 3
shoot wrenlift-checking Wrenlift
press Wrenlift Return # Next: download
wait_for 120 "the download" test -f "$store/$(basename "$newer_setup")"
sleep 2
shoot wrenlift-download Wrenlift
# The link that runs the installer: the lowest blue link text on the page (found in a picture, as a user
# finds it by eye), clicked with the mouse.
page=$(window_of Wrenlift)
import -window "$page" "$work/page.png"
link=$(find_link "$work/page.png")
[ -n "$link" ] || { echo "test-windows-gui: no link on Wrenlift's download page" >&2; exit 1; }
read -r lx ly <<<"$link"
xdotool mousemove --window "$page" "$lx" "$ly" click 1
wait "$wrenlift_pid" || true # the wizard ends once the installer is started

step "the installer of $newer, answered as a user would"
wait_for 60 "the installer's window" has_window "Quorvex Setup"
sleep 1
shoot installer-directory "Quorvex Setup"
press "Quorvex Setup" Return # Install
newer_registered() { [ "$(registry_version)" = "$newer" ]; }
wait_for 120 "the installer's last page" newer_registered
sleep 2
shoot installer-finished "Quorvex Setup"
press "Quorvex Setup" Return # Finish
wineserver --wait

step "checking the installed version"
[ "$(registry_version)" = "$newer" ] || { echo "test-windows-gui: uninstall key: $(registry_version)" >&2; exit 1; }
[ "$(installed_version)" = "$newer" ] || { echo "test-windows-gui: qvx.exe: $(installed_version)" >&2; exit 1; }
echo "installed: $current, updated to: $newer"

step "uninstalling"
wine "$program_files/Uninstall.exe" /S
wineserver --wait
sleep 2 # the uninstaller runs on from a copy of itself in the temporary folder
wineserver --wait
[ ! -e "$program_files" ] || { echo "test-windows-gui: left behind:"; find "$program_files"; exit 1; } >&2
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex' \
  'HKLM\Software\Classes\Directory\shell\Quorvex'; do
  if wine reg query "$key" >/dev/null 2>&1; then
    echo "test-windows-gui: the uninstaller left the registry key $key" >&2
    exit 1
  fi
done
step "done"
