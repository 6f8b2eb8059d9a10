#!/usr/bin/env bash
# Builds the Windows programs qvx.exe, qvx-cli.exe and Wrenlift.exe on Debian, packaged as a zip and as an
# installer (NSIS). Debian ships no Qt for Windows, so Qt comes from Debian's own source package and is
# cross-built with Debian's mingw-w64 compiler, Debian's host Qt of the same version supplying moc, rcc
# and uic; libsodium is built the same way. Both land in a cache folder outside the repository
# ($QVX_WINDOWS_CACHE, by default /var/cache/quorvex-qt-mingw) and are reused when present: the first run
# takes hours on two cores, the next ones minutes.
#
#   scripts/build-windows.sh [cmake options]   e.g. -DQVX_VERSION_OVERRIDE=1.6.0.0 for a "newer" release
#
# The project builds in ./build-windows (or $WINDOWS_BUILD_DIR), the packages land in its "packages"
# folder: quorvex-<version>-windows-x64.zip and quorvex-<version>-setup.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QVX_WINDOWS_CACHE:-/var/cache/quorvex-qt-mingw}
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
qt_version=6.4.2
sodium_version=1.0.18
sqlite_version=3.40.1
prefix=$cache/qt-$qt_version-mingw64
jobs=${QVX_WINDOWS_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32

"$root/scripts/install-deps.sh" windows windows-qt
mkdir -p "$cache/src"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get source needs a deb-src entry for the same repository that the machine installs from.
ensure_deb_src() {
  if apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    return
  fi
  local list=/etc/apt/sources.list.d/quorvex-deb-src.sources
  local from=/etc/apt/sources.list.d/debian.sources
  if [ -f "$from" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$from" | $sudo tee "$list" >/dev/null
  else
    # A machine on the one-line format: the same lines with deb-src.
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/quorvex-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}

# fetch PACKAGE VERSION TOPDIR: unpacks the upstream tarball of Debian's source package into the cache.
# The upstream tarball as Debian ships it, without Debian's patches (they are about Linux packaging).
fetch_source() {
  local package=$1 version=$2 topdir=$3
  [ -d "$cache/src/$topdir" ] && return
  ensure_deb_src
  (cd "$cache/src" && apt-get source --download-only -qq "$package")
  local tarballs=("$cache/src/${package}_${version}"*.orig.tar.*)
  tar -xf "${tarballs[0]}" -C "$cache/src"
}

# Qt: only the modules the programs and their tests use, the Windows TLS backend (schannel) instead of
# OpenSSL, and every third-party library bundled. Debian's source lacks the Wintab headers, hence no
# tablet events (the programs take none).
build_qt() {
  [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$prefix/plugins/platforms/qwindows.dll" ] && return
  fetch_source qt6-base "$qt_version" "qtbase-everywhere-src-$qt_version"
  # Qt 6.4.2's Windows platform plug-in asks the OpenGL loader whether GL is software-rendered even when
  # OpenGL is off, and does not compile then: without OpenGL the answer is "no".
  # Likewise it takes the DirectWrite font database that QtGui builds only with Direct2D.
  local plugin=$cache/src/qtbase-everywhere-src-$qt_version/src/plugins/platforms/windows
  perl -0pi -e 's/(isSoftwareGl\(\)\n\{\n#if QT_CONFIG\(dynamicgl\))\n/$1 && QT_CONFIG(opengl)\n/' \
    "$plugin/qwindowswindow.cpp"
  perl -0pi -e 's/(fontDatabase\(\) const\n\{\n    if \(!d->m_fontDatabase\) \{\n#if QT_CONFIG\(directwrite3\))\n/$1 && QT_CONFIG(direct2d)\n/' \
    "$plugin/qwindowsintegration.cpp"
  local qt_build=$cache/build-$qt_version
  local toolchain=$cache/mingw-w64-qt.cmake
  # Qt records this file in its own toolchain; the project chain-loads its own file instead.
  cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  local off=(sql concurrent dbus printsupport opengl vulkan direct2d jpeg gif glib icu brotli zstd openssl
    tabletevent sql_sqlite)
  local system=(zlib png pcre2 freetype harfbuzz doubleconversion libb2 jpeg textmarkdownreader)
  local options=()
  for feature in "${off[@]}"; do options+=("-DFEATURE_$feature=OFF"); done
  for library in "${system[@]}"; do options+=("-DFEATURE_system_$library=OFF"); done
  echo "Building Qt $qt_version for Windows in $qt_build (log: $cache/build.log); hours on two cores."
  cmake -S "$cache/src/qtbase-everywhere-src-$qt_version" -B "$qt_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(uname -m)-linux-gnu/cmake" \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON -DFEATURE_schannel=ON -DFEATURE_xml=ON \
    -DFEATURE_testlib=ON "${options[@]}" >"$cache/configure.log"
  nice -n 19 cmake --build "$qt_build" --parallel "$jobs" >"$cache/build.log" 2>&1 ||
    { tail -n 30 "$cache/build.log"; exit 1; }
  cmake --install "$qt_build" >"$cache/install.log"
}

# libsodium (Wrenlift's signature check): a static library in Qt's prefix, where the project's
# pkg-config lookup finds it.
build_sodium() {
  [ -f "$prefix/lib/pkgconfig/libsodium.pc" ] && return
  fetch_source libsodium "$sodium_version" "libsodium-$sodium_version"
  local dir=$cache/src/libsodium-$sodium_version
  (
    cd "$dir"
    # Debian's upstream tarball is the source tree without the generated configure script. Not through
    # upstream's autogen.sh, which fetches config.guess from the network: Debian's automake has it.
    {
      [ -x configure ] || autoreconf -ivf
      nice -n 19 ./configure --host="$triple" --prefix="$prefix" --disable-shared --enable-static \
        CC="$triple-gcc-posix"
      nice -n 19 make -j"$jobs"
      make install
    } >"$cache/sodium.log" 2>&1
  ) || { tail -n 30 "$cache/sodium.log"; exit 1; }
}

# SQLite (the validator's catalogue of file contents): a static library in Qt's prefix with a pkg-config
# file, so that the project finds it as it does Debian's on Linux. Built from the single-file amalgamation,
# which Debian's source tree makes with its own tools (the host's C compiler and tclsh); thread-safe, WAL
# available (the default), no loadable extensions.
build_sqlite() {
  [ -f "$prefix/lib/pkgconfig/sqlite3.pc" ] && return
  fetch_source sqlite3 "$sqlite_version" "sqlite3-$sqlite_version"
  local dir=$cache/src/sqlite3-$sqlite_version
  local out=$cache/build-sqlite-$sqlite_version
  rm -rf "$out"
  mkdir -p "$out"
  (
    cd "$out"
    nice -n 19 "$dir/configure" --disable-tcl >"$cache/sqlite.log" 2>&1
    nice -n 19 make sqlite3.c >>"$cache/sqlite.log" 2>&1
    nice -n 19 $triple-gcc-posix -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=1 \
      -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_SECURE_DELETE >>"$cache/sqlite.log" 2>&1
    $triple-ar rcs libsqlite3.a sqlite3.o
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    install -m 644 sqlite3.h "$prefix/include/sqlite3.h"
    install -m 644 libsqlite3.a "$prefix/lib/libsqlite3.a"
    {
      echo "prefix=$prefix"
      echo "Name: SQLite"
      echo "Description: SQL database engine (static, for Windows)"
      echo "Version: $sqlite_version"
      echo "Libs: -L\${prefix}/lib -lsqlite3"
      echo "Cflags: -I\${prefix}/include"
    } >"$prefix/lib/pkgconfig/sqlite3.pc"
  ) || { tail -n 30 "$cache/sqlite.log"; exit 1; }
}

# xxHash (the catalogue's content hash): Debian's header alone, compiled inline into the catalogue, so no
# Windows library of it is needed.
install_xxhash() {
  cmp -s /usr/include/xxhash.h "$prefix/include/xxhash.h" && return
  mkdir -p "$prefix/include"
  install -m 644 /usr/include/xxhash.h "$prefix/include/xxhash.h"
}

build_qt
build_sodium
build_sqlite
install_xxhash

# The project: every program and every test, against that Qt; pkg-config looks only into Qt's prefix.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-qt.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(uname -m)-linux-gnu/cmake" \
  -DQVX_WERROR=ON -DQVX_XXHASH_INCLUDE_DIR="$prefix/include" "$@" >/dev/null
nice -n 10 cmake --build "$build" --parallel "$jobs"
"$root/scripts/package-windows.sh" "$build" "$prefix"
