# Desktop integration and the Debian packages: desktop entries and icons for both programs, and CPack's
# DEB generator over everything that `cmake --install` lays out, in two packages: quorvex-server
# (component "server": qvx-cli, its units, manual page, completion and alerting rules, on Qt Core alone)
# and quorvex (everything else, the windows: the desktop programs), which depends on it.
if(QVX_CORES_ONLY)
  return() # no programs to integrate or package
endif()

include(GNUInstallDirs)

# Desktop entries, the file managers' "Validate with Quorvex" entry on folders, and icons in the
# hicolor theme under the entries' reverse-domain names.
if(UNIX AND NOT APPLE)
  set(qvx_desktop ${PROJECT_SOURCE_DIR}/assets/desktop)
  set(qvx_icon_sizes 32 48 64 128 256)
  if(QVX_BUILD_VALIDATOR)
    install(FILES ${qvx_desktop}/org.example.quorvex.Quorvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # Dolphin's service menus; other file managers offer the entry through its MimeType.
    install(FILES ${qvx_desktop}/quorvex-servicemenu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
      RENAME org.example.quorvex.Quorvex.validate.desktop)
    foreach(size ${qvx_icon_sizes})
      install(FILES ${PROJECT_SOURCE_DIR}/assets/validator/icons/quorvex-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME org.example.quorvex.Quorvex.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/assets/validator/icons/quorvex.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME org.example.quorvex.Quorvex.svg)
  endif()
  if(QVX_BUILD_UPDATER)
    install(FILES ${qvx_desktop}/org.example.quorvex.Wrenlift.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The updater's own artwork, with the two sizes that only the desktop needs.
    foreach(size ${qvx_icon_sizes})
      set(icon ${PROJECT_SOURCE_DIR}/assets/updater/wrenlift-${size}.png)
      if(NOT EXISTS ${icon})
        set(icon ${qvx_desktop}/icons/wrenlift-${size}.png)
      endif()
      install(FILES ${icon}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME org.example.quorvex.Wrenlift.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/assets/updater/wrenlift.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME org.example.quorvex.Wrenlift.svg)
  endif()
endif()

# What Debian expects of every package: the licence in the machine-readable copyright format, the
# history as changelog.gz, manual pages, and the shell completion of the command-line program.
if(UNIX AND NOT APPLE)
  set(qvx_debian ${PROJECT_SOURCE_DIR}/assets/debian)
  set(qvx_packaging_out ${CMAKE_BINARY_DIR}/packaging)

  # copyright: the header of the format, then the licence text as its License paragraph (every line
  # indented by one blank, empty lines written as " .").
  file(READ ${PROJECT_SOURCE_DIR}/assets/validator/licence.txt qvx_licence)
  string(REGEX REPLACE "\n+$" "" qvx_licence "${qvx_licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" qvx_licence "${qvx_licence}")
  string(REGEX REPLACE "\n" "\n " qvx_licence "${qvx_licence}")
  file(READ ${qvx_debian}/copyright.in qvx_copyright)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/assets/validator/licence.txt ${qvx_debian}/copyright.in)
  file(WRITE ${qvx_packaging_out}/copyright "${qvx_copyright}\n ${qvx_licence}\n")

  # Compressed as Debian wants them: gzip -9n, so the files do not depend on when they were built.
  set(qvx_gzipped)
  function(qvx_gzip source target)
    add_custom_command(OUTPUT ${target}
      COMMAND gzip -9nc ${source} > ${target}
      DEPENDS ${source} VERBATIM)
    set(qvx_gzipped ${qvx_gzipped} ${target} PARENT_SCOPE)
  endfunction()

  qvx_gzip(${qvx_debian}/changelog ${qvx_packaging_out}/changelog.gz)
  # Each package has its own documentation folder, as Debian wants.
  install(FILES ${qvx_packaging_out}/copyright ${qvx_packaging_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex)
  if(QVX_BUILD_VALIDATOR)
    install(FILES ${qvx_packaging_out}/copyright ${qvx_packaging_out}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex-server COMPONENT server)
  endif()

  set(qvx_pages)
  if(QVX_BUILD_VALIDATOR)
    list(APPEND qvx_pages qvx qvx-cli)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/completion/qvx-cli
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT server)
  endif()
  if(QVX_BUILD_UPDATER)
    list(APPEND qvx_pages Wrenlift)
  endif()
  foreach(page ${qvx_pages})
    configure_file(${PROJECT_SOURCE_DIR}/assets/man/${page}.1 ${qvx_packaging_out}/${page}.1 @ONLY)
    qvx_gzip(${qvx_packaging_out}/${page}.1 ${qvx_packaging_out}/${page}.1.gz)
    set(component Unspecified)
    if(page STREQUAL qvx-cli)
      set(component server)
    endif()
    install(FILES ${qvx_packaging_out}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endforeach()
  add_custom_target(qvx_packaging_files ALL DEPENDS ${qvx_gzipped})

  # Scheduled scans: a template service and timer whose instance is the folder (systemd-escape --path).
  # The service names the program where this install puts it, so it is written when the install runs:
  # only then is the prefix known (CPack installs into /usr, whatever the configure step was given).
  if(QVX_BUILD_VALIDATOR)
    set(qvx_units_out ${qvx_packaging_out}/systemd)
    install(CODE "
      set(QVX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      foreach(unit qvx-scan@.service qvx-scan@.timer)
        configure_file(\"${PROJECT_SOURCE_DIR}/assets/systemd/\${unit}\" \"${qvx_units_out}/\${unit}\" @ONLY)
      endforeach()" COMPONENT server)
    install(FILES ${qvx_units_out}/qvx-scan@.service ${qvx_units_out}/qvx-scan@.timer
      DESTINATION lib/systemd/system COMPONENT server)
    # The alerting rules for the scans' figures, with the tests that show each rule firing.
    install(FILES ${PROJECT_SOURCE_DIR}/assets/monitoring/quorvex-alerts.yml
      ${PROJECT_SOURCE_DIR}/assets/monitoring/quorvex-alerts.test.yml
      DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvex/monitoring COMPONENT server)
  endif()
endif()

# The Debian packages: `cpack -G DEB` in the build folder writes quorvex-server_<version>_<arch>.deb and
# quorvex_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "${QVX_MAKER_NAME}")
set(CPACK_PACKAGE_VERSION ${QVX_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${QVX_HOME_URL}")
set(CPACK_PACKAGE_CONTACT "${QVX_MAKER_NAME} <quorvex@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/assets/validator/licence.txt)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified)
if(QVX_BUILD_VALIDATOR)
  list(PREPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps, for each package its own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian's control file folds nothing: lines of at most 80 characters; the first is the summary.
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorvex-server)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "File validator for servers (qvx-cli), with scheduled scans
qvx-cli reads every file of a folder tree from the first to the last byte and
lists every file that cannot be opened or read, with the reason. Scheduled
scans run under systemd, one timer per folder, and report to the journal and
to Prometheus' node_exporter; alerting rules for them come with it. Needs no
graphical libraries.")
# The files of qvx-cli were in the one package quorvex up to this version (which this version's quorvex
# no longer holds, so that it may stay installed beside it).
# The units write their figures into node_exporter's textfile folder, which its package makes; a scan
# whose metrics folder is missing ends at once.
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "prometheus-node-exporter")
set(CPACK_DEBIAN_SERVER_PACKAGE_REPLACES "quorvex (<= ${QVX_VERSION})")
# The maintainer scripts: systemd reads the units anew on install and removal, the scans stop on removal,
# and a purge removes what they left behind.
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/assets/debian/postinst ${PROJECT_SOURCE_DIR}/assets/debian/prerm
  ${PROJECT_SOURCE_DIR}/assets/debian/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME quorvex)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "File validator (Quorvex) and update wizard (Wrenlift)
Quorvex reads every file of a folder tree from the first to the last byte
and lists every file that cannot be opened or read, in a window. Wrenlift
fetches an application's PAD file, compares versions, downloads the installer
with live progress and runs it on request.")
# The Qt plug-ins loaded at run time (platforms, TLS) ship in the same Qt packages, and the session's
# platform integration is the desktop's own.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS "desktop-file-utils")
if(QVX_BUILD_VALIDATOR)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "quorvex-server (= ${QVX_VERSION})")
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)

if(QVX_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${CMAKE_BINARY_DIR}/tests/packaging)
endif()
