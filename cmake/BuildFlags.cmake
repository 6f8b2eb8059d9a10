# qvx_build_flags: what every target of ours is compiled and linked with, in one place. Warnings, the
# Qt macros that turn silent string and URL conversions into compile errors, hardening and the optional
# sanitizer or fuzzer instrumentation live on this target; nothing is set globally, so third-party
# sources built with the project (GoogleTest) keep their own flags. qvx_link_build_flags() at the end of
# the top-level CMakeLists.txt links it into every target of the project, so no target can forget it.
add_library(qvx_build_flags INTERFACE)

# Includes are written from the project's root ("updater/core/VersionCompare.h"), so a reader sees which
# module a header belongs to.
target_include_directories(qvx_build_flags INTERFACE ${PROJECT_SOURCE_DIR})

# Qt's conversions that would pick an encoding or a URL parsing mode without saying so, and narrowing in
# connect(), do not compile. "+" on strings still makes a QString at once (QT_USE_QSTRINGBUILDER is not
# set: `auto` and brace lists of such sums in the tests would change type).
target_compile_definitions(qvx_build_flags INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(MSVC)
  target_compile_options(qvx_build_flags INTERFACE /W4 /permissive- $<$<BOOL:${QVX_WERROR}>:/WX>)
  return() # /GS is on by default
endif()

target_compile_options(qvx_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  $<$<BOOL:${QVX_WERROR}>:-Werror>)

if(QVX_SANITIZE)
  target_compile_options(qvx_build_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(qvx_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(QVX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QVX_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for libFuzzer in every library the harnesses link; any undefined behaviour ends the run.
  target_compile_options(qvx_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(qvx_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# Hardening that Debian's own packages get from dpkg-buildflags: stack protector, fortified C library
# calls (optimised builds only; glibc refuses them at -O0) and a read-only relocation table bound at
# start-up. The MinGW runtime has no fortified calls and its linker no relro.
if(NOT WIN32)
  target_compile_options(qvx_build_flags INTERFACE
    -fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  target_link_options(qvx_build_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

# No QString from a bare 8-bit literal either (QT_NO_CAST_FROM_ASCII): every literal says its encoding.
# Linked by the targets of the updater, of the shared code and of the validator's window, dialogs and
# settings (qvx_link_to_every_target in the top-level CMakeLists.txt); the tests still build strings from
# ASCII literals in many places.
add_library(qvx_strict_strings INTERFACE)
target_compile_definitions(qvx_strict_strings INTERFACE QT_NO_CAST_FROM_ASCII)

# Links `library` into every library and program defined under `dir` and its subfolders.
function(qvx_link_to_every_target dir library)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE ${library})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    qvx_link_to_every_target(${subdir} ${library})
  endforeach()
endfunction()

# Links qvx_build_flags into every library and program defined under `dir` and its subfolders.
function(qvx_link_build_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE qvx_build_flags)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    # Third-party sources built with the project keep their own flags.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdir} NORMALIZE ours)
    if(ours)
      qvx_link_build_flags(${subdir})
    endif()
  endforeach()
endfunction()
