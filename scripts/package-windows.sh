#!/usr/bin/env bash
# Packages a Windows build of the project (scripts/build-windows.sh) as a zip and as an installer:
#   scripts/package-windows.sh BUILD_DIR QT_PREFIX
# The programs, texts and skins as `cmake --install` lays them out, and beside them exactly the DLLs they
# load: those named in the import tables of the programs and of the Qt plug-ins they need, followed from
# DLL to DLL through Qt's and the compiler's folders (what Windows itself provides is not shipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
qt=$(cd "$2" && pwd)
triple=x86_64-w64-mingw32
objdump=$triple-objdump

version=$(sed -n 's/^QVX_VERSION_EFFECTIVE:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: no version in $build/CMakeCache.txt" >&2; exit 1; }
publisher=$(sed -n 's/^QVX_MAKER_NAME:STRING=//p' "$build/CMakeCache.txt")
out=$build/packages
stage=$out/stage
app=$stage/Quorvex
rm -rf "$stage"
mkdir -p "$out" "$stage"

cmake --install "$build" --prefix "$stage/install" >/dev/null
mv "$stage/install/bin" "$app"
rm -rf "$stage/install"

# Qt finds these beside the program (platforms/, styles/, tls/), so no qt.conf is needed.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)
for plugin in "${plugins[@]}"; do
  mkdir -p "$app/$(dirname "$plugin")"
  cp "$qt/plugins/$plugin" "$app/$plugin"
done

runtime_dirs=("$qt/bin" "$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")"
  "$(dirname "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)")")
find_dll() {
  local name=$1 dir
  for dir in "${runtime_dirs[@]}"; do
    # Import tables name DLLs in any case; the files are found case-insensitively.
    local found
    found=$(find "$dir" -maxdepth 1 -iname "$name" -print -quit)
    [ -n "$found" ] && { echo "$found"; return 0; }
  done
  return 0 # not ours to ship
}

queue=("$app"/*.exe)
for plugin in "${plugins[@]}"; do queue+=("$app/$plugin"); done
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    [ -e "$app/$dll" ] && continue
    source=$(find_dll "$dll")
    [ -n "$source" ] || continue # a system DLL
    cp "$source" "$app/$dll"
    queue+=("$app/$dll")
  done < <($objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
$triple-strip --strip-unneeded "$app"/*.exe "$app"/*.dll "$app"/*/*.dll

# The zip: one folder, Quorvex, that runs where it is unpacked.
zip_name=quorvex-$version-windows-x64.zip
rm -f "$out/$zip_name"
(cd "$stage" && zip -qr9 "$out/$zip_name" Quorvex)

# The installer's file lists, generated so that the uninstaller removes exactly what was installed.
install_list=$stage/install-files.nsh
uninstall_list=$stage/uninstall-files.nsh
: >"$install_list"
: >"$uninstall_list"
(cd "$app" && find . -type d | sort) | while read -r dir; do
  rel=${dir#./}
  [ "$dir" = . ] && rel=""
  # shellcheck disable=SC2016 # $INSTDIR is NSIS's own variable, written out as it is
  target='$INSTDIR'${rel:+\\${rel//\//\\}}
  echo "SetOutPath \"$target\"" >>"$install_list"
  (cd "$app/$dir" && find . -maxdepth 1 -type f | sort) | while read -r file; do
    echo "File \"$app/${rel:+$rel/}${file#./}\"" >>"$install_list"
    echo "Delete \"$target\\${file#./}\"" >>"$uninstall_list"
  done
done
# Folders deepest first; RMDir leaves one that holds anything not installed (a user's qvx.xml).
(cd "$app" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
  rel=${dir#./}
  echo "RMDir \"\$INSTDIR\\${rel//\//\\}\"" >>"$uninstall_list"
done

setup_name=quorvex-$version-setup.exe
makensis -V2 -NOCD -DVERSION="$version" -DAPP_DIR="$app" -DLIST_DIR="$stage" -DOUT_FILE="$out/$setup_name" \
  -DICON="$root/assets/validator/icons/quorvex.ico" -DPUBLISHER="$publisher" \
  "$root/packaging/windows/quorvex.nsi"
echo "$out/$zip_name"
echo "$out/$setup_name"
