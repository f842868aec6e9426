# What `cmake --install` puts where, the CMake package a host project finds,
# and the packages CPack makes from the same rules.
#
#                 Linux (GNUInstallDirs)           Windows
#   module        lib/x86_64-linux-gnu/velorn/     bin/Velorn.qdx
#                 Velorn.qdx
#   test host     bin/velorn                       bin/velorn.exe
#   headers       include/Velorn/uCSType, uDbl3D   the same
#   CMake package lib/x86_64-linux-gnu/cmake/Velorn lib/cmake/Velorn
#   example       share/doc/velorn-dev/examples    examples
#   README etc.   share/doc/velorn (the Debian     the top folder
#                 package: README, copyright and
#                 changelog.gz only)
#   manual page   share/man/man1/velorn.1.gz
#   completions   share/bash-completion/completions/velorn,
#                 share/zsh/vendor-completions/_velorn,
#                 share/fish/vendor_completions.d/velorn.fish
#   debug info    lib/debug/.build-id/NN/*.debug   bin/*.pdb
#
# Components: Velorn (the module, the test host and their documents),
# Development (headers, CMake package, sample host; the package velorn-dev
# on Debian, in the Velorn archive elsewhere), Debug (the binaries' debug
# information: the package velorn-dbgsym on Debian, the -debug archive) and,
# on Linux, Documents (the licence, the notices and the whole changelog as
# they are, for the archive; the Debian packages carry them as copyright and
# changelog.gz).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(VELORN_MODULE_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(VELORN_DOC_DESTINATION .)
  set(VELORN_EXAMPLE_DESTINATION examples)
  set(VELORN_DEV_COMPONENT Velorn)
else()
  # The module is a plug-in, not a library others link: a folder of its own
  # outside the linker's paths. It and the CMake package, which names its
  # path, are for one architecture: both in the multiarch folder where the
  # system has one.
  if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "${CMAKE_LIBRARY_ARCHITECTURE}")
    set(VELORN_ARCH_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE})
  else()
    set(VELORN_ARCH_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  endif()
  set(VELORN_MODULE_DESTINATION ${VELORN_ARCH_LIBDIR}/velorn)
  set(VELORN_DOC_DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velorn)
  set(VELORN_DEV_DOC_DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velorn-dev)
  set(VELORN_EXAMPLE_DESTINATION ${VELORN_DEV_DOC_DESTINATION}/examples)
  set(VELORN_DEV_COMPONENT Development)
endif()
set(VELORN_INCLUDE_DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Velorn)
if(WIN32)
  set(VELORN_PACKAGE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velorn)
else()
  set(VELORN_PACKAGE_DESTINATION ${VELORN_ARCH_LIBDIR}/cmake/Velorn)
endif()

# The installed test host finds the installed module by this path from its
# own folder.
file(RELATIVE_PATH VELORN_MODULE_FROM_HOST /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VELORN_MODULE_DESTINATION})
target_compile_definitions(velorn_module_loader PRIVATE VELORN_MODULE_FROM_HOST="${VELORN_MODULE_FROM_HOST}")

if(WIN32)
  install(FILES $<TARGET_FILE:velorn_module> DESTINATION ${VELORN_MODULE_DESTINATION} COMPONENT Velorn)
else()
  install(TARGETS velorn_module LIBRARY DESTINATION ${VELORN_MODULE_DESTINATION} COMPONENT Velorn)
endif()
install(TARGETS velorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Velorn)
if(NOT WIN32)
  # Stripped binaries (the packages') lose the compilers' notes too, as
  # Debian strips them.
  foreach(file ${VELORN_MODULE_DESTINATION}/$<TARGET_FILE_NAME:velorn_module> ${CMAKE_INSTALL_BINDIR}/velorn)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT Velorn)
  endforeach()
endif()
# The debug information of the installed binaries (the Debug component):
# PDBs beside the binaries on Windows; elsewhere the binaries are stripped and
# their debug information goes to the system's debug folder, where gdb finds
# it by the binary's build ID.
if(WIN32)
  install(FILES $<TARGET_FILE:velorn_module>.pdb DESTINATION ${VELORN_MODULE_DESTINATION} COMPONENT Debug)
  install(FILES $<TARGET_FILE:velorn>.pdb DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Debug)
else()
  foreach(target velorn_module velorn)
    install(DIRECTORY ${VELORN_DEBUG_TREES}/${target}/ DESTINATION lib/debug COMPONENT Debug)
  endforeach()
endif()

# Installs a text file of the sources (RENAME: under another name); on
# Windows a copy with Windows line ends (CR LF), made by the build.
function(velorn_install_text source destination component)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" RENAME "")
  get_filename_component(name ${source} NAME)
  if(arg_RENAME)
    set(name ${arg_RENAME})
  endif()
  if(WIN32)
    set(copy ${PROJECT_BINARY_DIR}/crlf/${destination}/${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${copy}
              -P ${PROJECT_SOURCE_DIR}/cmake/CrlfText.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/CrlfText.cmake VERBATIM)
    set_property(GLOBAL APPEND PROPERTY VELORN_CRLF_TEXTS ${copy})
    install(FILES ${copy} DESTINATION ${destination} COMPONENT ${component})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name} COMPONENT ${component})
  endif()
endfunction()

velorn_install_text(uCSType/uCSType.h ${VELORN_INCLUDE_DESTINATION}/uCSType ${VELORN_DEV_COMPONENT})
velorn_install_text(uDbl3D/uDbl3D.h ${VELORN_INCLUDE_DESTINATION}/uDbl3D ${VELORN_DEV_COMPONENT})
foreach(example host.c CMakeLists.txt ring.ini)
  velorn_install_text(examples/${example} ${VELORN_EXAMPLE_DESTINATION} ${VELORN_DEV_COMPONENT})
endforeach()
# The users' README, the licence, the notices of what the binaries embed and
# the changes.
if(WIN32)
  velorn_install_text(docs/README-package.md . Velorn RENAME README.md)
  velorn_install_text(LICENSE . Velorn RENAME LICENSE.txt)
  velorn_install_text(THIRD-PARTY-NOTICES . Velorn RENAME THIRD-PARTY-NOTICES.txt)
  velorn_install_text(CHANGELOG.md . Velorn)
  get_property(texts GLOBAL PROPERTY VELORN_CRLF_TEXTS)
  add_custom_target(velorn_windows_texts ALL DEPENDS ${texts})
else()
  install(FILES docs/README-package.md DESTINATION ${VELORN_DOC_DESTINATION} RENAME README.md COMPONENT Velorn)
  install(FILES LICENSE THIRD-PARTY-NOTICES CHANGELOG.md DESTINATION ${VELORN_DOC_DESTINATION} COMPONENT Documents)
  # Debian's places: each package's copyright (the notices, machine-readable)
  # and changelog.gz in its own documents folder.
  set(debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(OUTPUT ${debian_changelog}
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DVERSION=${PROJECT_VERSION}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${debian_changelog} -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake VERBATIM)
  add_custom_target(velorn_debian_changelog ALL DEPENDS ${debian_changelog})
  foreach(pair "${VELORN_DOC_DESTINATION}|Velorn" "${VELORN_DEV_DOC_DESTINATION}|Development")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 folder)
    list(GET pair 1 component)
    install(FILES THIRD-PARTY-NOTICES DESTINATION ${folder} RENAME copyright COMPONENT ${component})
    install(FILES ${debian_changelog} DESTINATION ${folder} COMPONENT ${component})
  endforeach()
  # velorn-dbgsym's documents are velorn's (it depends on the same version),
  # by a link, as in Debian's own debug symbol packages.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
  file(CREATE_LINK velorn ${PROJECT_BINARY_DIR}/debian/velorn-dbgsym SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/debian/velorn-dbgsym DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc COMPONENT Debug)
  # The lintian tags that remain, each with the reason it is not mended.
  install(FILES cmake/velorn.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME velorn COMPONENT Velorn)
  # The manual page, from the built host's own help (help2man).
  find_program(VELORN_HELP2MAN help2man)
  if(VELORN_HELP2MAN)
    set(man_page ${PROJECT_BINARY_DIR}/man/velorn.1.gz)
    add_custom_command(OUTPUT ${man_page}
      COMMAND ${CMAKE_COMMAND} -DVELORN=$<TARGET_FILE:velorn> -DOUTPUT=${man_page}
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS velorn velorn_module ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake VERBATIM)
    add_custom_target(velorn_man_page ALL DEPENDS ${man_page})
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Velorn)
  else()
    message(STATUS "No manual page: help2man is not installed (scripts/install-deps build installs it)")
  endif()
  # The shells' completions, each where its shell looks for them.
  if(TARGET velorn_completions)
    install(FILES ${VELORN_COMPLETIONS}/velorn DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
      COMPONENT Velorn)
    install(FILES ${VELORN_COMPLETIONS}/_velorn DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions
      COMPONENT Velorn)
    install(FILES ${VELORN_COMPLETIONS}/velorn.fish DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d
      COMPONENT Velorn)
  endif()
endif()

# The package: Velorn::Interface (the headers) and Velorn_MODULE (the module's
# installed path).
set_target_properties(velorn_interface PROPERTIES EXPORT_NAME Interface)
install(TARGETS velorn_interface EXPORT VelornTargets
  INCLUDES DESTINATION ${VELORN_INCLUDE_DESTINATION})
install(EXPORT VelornTargets NAMESPACE Velorn:: DESTINATION ${VELORN_PACKAGE_DESTINATION} COMPONENT ${VELORN_DEV_COMPONENT})
configure_package_config_file(cmake/VelornConfig.cmake.in ${PROJECT_BINARY_DIR}/VelornConfig.cmake
  INSTALL_DESTINATION ${VELORN_PACKAGE_DESTINATION}
  PATH_VARS VELORN_MODULE_DESTINATION)
# The module is built for one platform and word size: the version file turns
# down a project for another word size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelornConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelornConfig.cmake ${PROJECT_BINARY_DIR}/VelornConfigVersion.cmake
  DESTINATION ${VELORN_PACKAGE_DESTINATION} COMPONENT ${VELORN_DEV_COMPONENT})

# Packages: Velorn-VERSION-Windows-x86_64.zip with
# Velorn-VERSION-Windows-x86_64-debug.zip beside it; Velorn-VERSION-Linux-x86_64.tar.gz,
# and velorn_VERSION_amd64.deb with velorn-dev_VERSION_amd64.deb.
set(CPACK_PACKAGE_NAME Velorn)
set(CPACK_PACKAGE_VENDOR "The Velorn authors")
set(CPACK_PACKAGE_CONTACT "Velorn maintainers <maintainers@velorn.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Geometry plug-in that generates a ring-shaped tube along a torus knot")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/docs/README-package.md)
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
if(WIN32)
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL Velorn Debug)
  set(CPACK_ARCHIVE_VELORN_FILE_NAME Velorn-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME Velorn-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}-debug)
else()
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_COMPONENTS_ALL Velorn Development Debug Documents)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  # The packages' version is the build's (VelornVersion.h, read when CPack
  # runs: VelornArchives.cmake), so that a build before the release sorts
  # below it.
  set(CPACK_VELORN_VERSION_HEADER ${VELORN_GENERATED}/VelornVersion.h)
  set(CPACK_DEBIAN_PACKAGE_SOURCE velorn)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velorn.invalid/")
  set(CPACK_DEBIAN_VELORN_PACKAGE_NAME velorn)
  set(CPACK_DEBIAN_VELORN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_VELORN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENT_VELORN_DESCRIPTION "geometry plug-in generating a tube bent into a torus-knot ring
Velorn is a plug-in module for 3D host applications: from the settings file
the host names, it fills the host's buffer with a grid of points on a closed
tube whose core winds along a torus knot, with a circular or polygonal,
optionally twisted cross-section.
.
This package holds the module and velorn, a test host that loads it as a host
application does: it writes settings files, runs the module and exports the
surface as OBJ, STL, PLY, glTF or 3MF meshes and pictures, checks settings
files and shows the ring live in a web browser.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME velorn-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "geometry plug-in Velorn - host interface and CMake package
Velorn is a plug-in module for 3D host applications that generates a tube bent
into a torus-knot ring.
.
This package holds what a host application needs to load the module: the C
headers of its interface, the CMake package (find_package(Velorn)) that names
the installed module, and a minimal sample host in C.")
  set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME velorn-dbgsym)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
  set(CPACK_COMPONENT_DEBUG_DESCRIPTION "debug symbols for velorn")
  # The Debian fields CPack does not write: Multi-Arch, and the debug symbol
  # package's Build-Ids and Auto-Built-Package.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianFields.cmake)
  # The archive holds everything but the debug information, which has an
  # archive of its own (VelornArchives.cmake).
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/VelornArchives.cmake)
  set(CPACK_ARCHIVE_VELORN_FILE_NAME Velorn-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME Velorn-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}-debug)
endif()
include(CPack)
