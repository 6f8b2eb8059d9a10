# The one place that holds each program's version. The sources read them
# through generated headers, the Windows builds through their version resources.
set(QVX_VERSION "1.5.0.25")
set(WRENLIFT_VERSION "1.0.0.8")

# Host of the maker's update server, used by the updater's self-check.
set(WRENLIFT_UPDATE_HOST "updates.example.org" CACHE STRING "Host of the update server for Wrenlift's self-check")

# Addresses and maker shown by the validator's about dialog.
set(QVX_MAKER_NAME "The Quorvex developers" CACHE STRING "Maker named in the about dialog")
set(QVX_HOME_URL "https://quorvex.example.org/" CACHE STRING "Home page shown in the about dialog")
set(QVX_SUPPORT_URL "https://quorvex.example.org/support" CACHE STRING "Support page shown in the about dialog")
set(QVX_UPDATES_URL "https://quorvex.example.org/updates" CACHE STRING "Updates page shown in the about dialog")
