# The Windows cross build against a mingw-w64 Qt (scripts/build-windows.sh): the DLLs and Qt plug-ins the
# programs and the tests load, copied beside them into the program folder, so that each runs there under
# Wine (or on Windows) as it would once installed. The package takes only what the programs import.
if(NOT (WIN32 AND MINGW) OR QVX_CORES_ONLY OR NOT QT6_INSTALL_PREFIX)
  return()
endif()

set(qt_prefix ${QT6_INSTALL_PREFIX})
file(GLOB qvx_qt_dlls ${qt_prefix}/bin/Qt6*.dll)
file(COPY ${qvx_qt_dlls} DESTINATION ${QVX_PROGRAM_DIR})
# Offscreen for the tests, as on Linux; windows for the programs; the rest as shipped.
foreach(plugin platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
               styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)
  if(EXISTS ${qt_prefix}/plugins/${plugin})
    get_filename_component(plugin_folder ${plugin} DIRECTORY)
    file(COPY ${qt_prefix}/plugins/${plugin} DESTINATION ${QVX_PROGRAM_DIR}/${plugin_folder})
  endif()
endforeach()
# The compiler's C++ runtime, which Qt's DLLs and the programs share.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS ${runtime_path})
    message(FATAL_ERROR "The compiler's ${runtime} was not found")
  endif()
  file(COPY ${runtime_path} DESTINATION ${QVX_PROGRAM_DIR})
endforeach()
