# How the Windows binaries are built for release: a version resource in each,
# no time stamp in the PE header, and the debug information in a file of its
# own beside the stripped binary. Two builds of the same sources give the
# same bytes, wherever the source and build folders are.

# Debug information for the separate file. It does not change the code, and
# the folders it names are mapped to fixed ones (the build folder's mapping
# comes last, so it wins where the build lies inside the sources).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-g>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/velorn>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=/velorn/build>")
add_link_options(-Wl,--no-insert-timestamp)

# The VERSIONINFO resource: file and product version, product name, what the
# file is and its original name.
function(velorn_version_resource target description file_name file_type)
  set(VELORN_RC_DESCRIPTION "${description}")
  set(VELORN_RC_FILE_NAME "${file_name}")
  set(VELORN_RC_FILE_TYPE "${file_type}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${PROJECT_BINARY_DIR}/${target}-version.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}-version.rc)
  target_link_libraries(${target} PRIVATE velorn_build_version)
endfunction()

# Moves the debug information of target into TARGET_FILE.debug and strips the
# binary, which keeps only the debug file's name and checksum. objcopy writes
# the PE header's time stamp anew, from SOURCE_DATE_EPOCH when it is set: 0,
# as the linker leaves it.
function(velorn_split_debug target)
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
