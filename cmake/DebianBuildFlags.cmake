# Debian's compile and link flags for its packages, from dpkg-buildflags with
# every hardening feature: the stack protector, _FORTIFY_SOURCE, read-only
# relocations and immediate binding (BIND_NOW). Every native Linux build but
# the sanitizers' and the fuzzers' takes them, so that what the tests run is
# what the packages hold. They guard the code and leave the arithmetic as it
# is (the differential corpus and the reference tests see the same bits).
# The optimization level and the debug information stay the build type's and
# ours (-g with our own folder mapping).
option(VELORN_DPKG_BUILDFLAGS "Compile and link with Debian's hardening flags (dpkg-buildflags) where it is installed" ON)
if(NOT VELORN_DPKG_BUILDFLAGS OR WIN32 OR CMAKE_CROSSCOMPILING OR VELORN_SANITIZE OR VELORN_FUZZ)
  return()
endif()
find_program(VELORN_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
if(NOT VELORN_DPKG_BUILDFLAGS_PROGRAM)
  message(STATUS "Without Debian's hardening flags: dpkg-buildflags is not installed (dpkg-dev)")
  return()
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${VELORN_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-O.*|-g.*|-f(file|debug|macro)-prefix-map=.*)$")
  if(kind STREQUAL "LDFLAGS")
    add_link_options(${flags})
  else()
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${flags}>")
  endif()
endforeach()
