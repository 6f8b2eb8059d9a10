# GoogleTest for the Qt-free tests of the cores, built from source with the project's own compiler, so
# that one set of tests builds natively and with a cross compiler alike. Debian ships the sources in its
# googletest package; elsewhere point QVX_GOOGLETEST_SOURCE_DIR at a checkout, or have find_package find
# an installed GTest (vcpkg, MSYS2).
set(QVX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built with the project")

if(EXISTS ${QVX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # Added before the project's warnings: its sources keep their own flags, its headers are system ones.
  add_subdirectory(${QVX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
