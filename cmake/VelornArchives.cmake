# Read by CPack once for each generator. The Linux archives: one with the
# module, the test host and the host developers' files, one with the debug
# information; the Debian packages stay one for each component.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_VELORN_GROUP Velorn)
  set(CPACK_COMPONENT_DEVELOPMENT_GROUP Velorn)
endif()
