# Hardening that Debian's own packages get from dpkg-buildflags: stack protector, fortified C library
# calls (optimised builds only; glibc refuses them at -O0) and a read-only relocation table bound at
# start-up.
if(MSVC OR WIN32)
  return() # the MinGW runtime has no fortified calls; MSVC has /GS on by default
endif()
add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)
