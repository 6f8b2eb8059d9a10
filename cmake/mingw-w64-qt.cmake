# Cross build of the whole project, windows included, for 64-bit Windows against a Qt built with the same
# mingw-w64 compiler (scripts/build-windows.sh). Used as Qt's chain-loaded toolchain:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<qt>/lib/cmake/Qt6/qt.toolchain.cmake \
#         -DQT_CHAINLOAD_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake ...
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Qt's DLLs use the shared C++ runtime: a program that linked its own copy would hand exceptions and
# allocations across two runtimes. The runtime DLLs ship beside the programs instead.
set(CMAKE_EXE_LINKER_FLAGS_INIT "")

