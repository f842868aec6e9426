# Read by CPack once for each generator. The Linux archives: one with the
# module, the test host, the host developers' files and the documents, one
# with the debug information. The Debian packages stay one for each component
# (the documents are in them as Debian keeps them), versioned as the build
# is: the release at its tag, below it before (1.2.0~dev+57.gabc1234).
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_VELORN_GROUP Velorn)
  set(CPACK_COMPONENT_DEVELOPMENT_GROUP Velorn)
  set(CPACK_COMPONENT_DOCUMENTS_GROUP Velorn)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL Documents)
  file(STRINGS ${CPACK_VELORN_VERSION_HEADER} line REGEX "^#define VELORN_VERSION ")
  string(REGEX REPLACE "^#define VELORN_VERSION \"(.*)\"$" "\\1" version "${line}")
  set(CPACK_DEBIAN_PACKAGE_VERSION ${version})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "velorn (= ${version})")
  set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "velorn (= ${version})")
  # Each package's own synopsis: its description's first line.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()
