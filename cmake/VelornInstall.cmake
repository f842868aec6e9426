# What `cmake --install` puts where, the CMake package a host project finds,
# and the packages CPack makes from the same rules.
#
#                 Linux (GNUInstallDirs)           Windows
#   module        lib/velorn/Velorn.qdx            bin/Velorn.qdx
#   test host     bin/velorn                       bin/velorn.exe
#   headers       include/Velorn/uCSType, uDbl3D   the same
#   CMake package lib/cmake/Velorn                 the same
#   example       share/doc/Velorn/examples        examples
#   README etc.   share/doc/Velorn                 the top folder
#
# The Windows binaries' debug files go to the component Debug.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(VELORN_MODULE_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(VELORN_DOC_DESTINATION .)
  set(VELORN_EXAMPLE_DESTINATION examples)
else()
  set(VELORN_MODULE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/velorn)
  set(VELORN_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(VELORN_EXAMPLE_DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
set(VELORN_INCLUDE_DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Velorn)
set(VELORN_PACKAGE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velorn)

# The installed test host finds the installed module by this path from its
# own folder.
file(RELATIVE_PATH VELORN_MODULE_FROM_HOST /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VELORN_MODULE_DESTINATION})
target_compile_definitions(velorn_host_lib PRIVATE VELORN_MODULE_FROM_HOST="${VELORN_MODULE_FROM_HOST}")

install(FILES $<TARGET_FILE:velorn_module> DESTINATION ${VELORN_MODULE_DESTINATION} COMPONENT Velorn)
install(TARGETS velorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Velorn)
if(WIN32)
  install(FILES $<TARGET_FILE:velorn_module>.pdb DESTINATION ${VELORN_MODULE_DESTINATION} COMPONENT Debug)
  install(FILES $<TARGET_FILE:velorn>.pdb DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Debug)
endif()

install(FILES uCSType/uCSType.h DESTINATION ${VELORN_INCLUDE_DESTINATION}/uCSType COMPONENT Velorn)
install(FILES uDbl3D/uDbl3D.h DESTINATION ${VELORN_INCLUDE_DESTINATION}/uDbl3D COMPONENT Velorn)
install(FILES examples/host.c examples/CMakeLists.txt examples/ring.ini
  DESTINATION ${VELORN_EXAMPLE_DESTINATION} COMPONENT Velorn)
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${VELORN_DOC_DESTINATION} COMPONENT Velorn)

# The package: Velorn::Interface (the headers) and Velorn_MODULE (the module's
# installed path).
set_target_properties(velorn_interface PROPERTIES EXPORT_NAME Interface)
install(TARGETS velorn_interface EXPORT VelornTargets
  INCLUDES DESTINATION ${VELORN_INCLUDE_DESTINATION})
install(EXPORT VelornTargets NAMESPACE Velorn:: DESTINATION ${VELORN_PACKAGE_DESTINATION} COMPONENT Velorn)
configure_package_config_file(cmake/VelornConfig.cmake.in ${PROJECT_BINARY_DIR}/VelornConfig.cmake
  INSTALL_DESTINATION ${VELORN_PACKAGE_DESTINATION}
  PATH_VARS VELORN_MODULE_DESTINATION)
# The module is built for one platform and word size: the version file turns
# down a project for another word size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelornConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelornConfig.cmake ${PROJECT_BINARY_DIR}/VelornConfigVersion.cmake
  DESTINATION ${VELORN_PACKAGE_DESTINATION} COMPONENT Velorn)

# Packages: Velorn-1.0.0-win64.zip with Velorn-1.0.0-win64-debug.zip beside
# it; Velorn-1.0.0-Linux.tar.gz and a .deb.
set(CPACK_PACKAGE_NAME Velorn)
set(CPACK_PACKAGE_VENDOR "The Velorn authors")
set(CPACK_PACKAGE_CONTACT "The Velorn authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Geometry plug-in that generates a ring-shaped tube along a torus knot")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL Velorn Debug)
  set(CPACK_ARCHIVE_VELORN_FILE_NAME Velorn-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME Velorn-${PROJECT_VERSION}-win64-debug)
else()
  set(CPACK_SYSTEM_NAME Linux)
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME velorn)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENTS_ALL Velorn)
endif()
include(CPack)
