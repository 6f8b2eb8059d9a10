# The one place that holds each program's version. The sources read them
# through generated headers, the Windows builds through their version resources.
set(QVX_VERSION "1.5.0.25")
set(WRENLIFT_VERSION "1.0.0.8")

# A build that calls itself another version: a "newer" release for a test of the whole update loop.
set(QVX_VERSION_OVERRIDE "" CACHE STRING "Build Quorvex as this version (four numbers) instead of its own")
if(QVX_VERSION_OVERRIDE)
  if(NOT QVX_VERSION_OVERRIDE MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "QVX_VERSION_OVERRIDE must be four numbers, such as 1.6.0.0")
  endif()
  set(QVX_VERSION ${QVX_VERSION_OVERRIDE})
endif()
# What the packaging scripts read back from the build folder.
set(QVX_VERSION_EFFECTIVE ${QVX_VERSION} CACHE INTERNAL "The version this build gives Quorvex")

# Host of the maker's update server, used by the updater's self-check.
set(WRENLIFT_UPDATE_HOST "updates.example.org" CACHE STRING "Host of the update server for Wrenlift's self-check")

# Where the validator's "Check for updates" sends Wrenlift: the host (and path) of the maker's update
# server that serves xml/quorvex.xml. Empty (the default): the build has no update server, and the
# window offers neither the check nor the updates link of its about dialog.
set(QVX_UPDATE_HOST "" CACHE STRING "Update server that Quorvex's \"Check for updates\" asks; empty offers no check")

# Addresses and maker shown by the validator's about dialog.
set(QVX_MAKER_NAME "The Quorvex developers" CACHE STRING "Maker named in the about dialog")
set(QVX_HOME_URL "https://quorvex.example.org/" CACHE STRING "Home page shown in the about dialog")
set(QVX_SUPPORT_URL "https://quorvex.example.org/support" CACHE STRING "Support page shown in the about dialog")
set(QVX_UPDATES_URL "https://quorvex.example.org/updates" CACHE STRING "Updates page shown in the about dialog")
