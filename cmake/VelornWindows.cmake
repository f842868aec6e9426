# How the Windows binaries are built for release: a version resource in each,
# no time stamp in the PE header, and the debug information in a file of its
# own beside the stripped binary. Two builds of the same sources give the
# same bytes, wherever the source and build folders are (the release check
# builds the module twice to see it).

# Debug information as CodeView, which the linker gathers into a PDB. It does
# not change the code, and the folders it names are mapped to fixed ones (the
# build folder's mapping comes last, so it wins where the build lies inside
# the sources).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-gcodeview>"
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

# Writes the debug information of target into TARGET_FILE.pdb, which the
# binary's CodeView entry names without a folder (a debugger looks for it
# beside the binary and on its symbol path). The PDB's GUID is a hash of the
# output, so two builds of the same sources give the same bytes. The DWARF
# that the GCC run-times' static libraries bring is dropped from the binary.
find_program(VELORN_LLVM_OBJCOPY llvm-objcopy REQUIRED)

# The PDB records the linker's command line, so the paths on it are given
# relative to the folder the linker runs in: the target's binary folder
# with Makefiles, the build folder with Ninja.
function(velorn_relative_to_link_folder path result)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${path})
  else()
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${path})
  endif()
  string(REGEX REPLACE "/$" "" relative "${relative}")
  if(relative STREQUAL "")
    set(relative .)
  endif()
  set(${result} ${relative} PARENT_SCOPE)
endfunction()

# Gives the linker a file of the sources (a module-definition file) by a
# path that is the same wherever the source and build folders lie: a copy in
# the target's binary folder, named relative to the folder the linker runs
# in; a change to it links the target again.
function(velorn_link_relative target file)
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${file} ${copy} COPYONLY)
  velorn_relative_to_link_folder(${copy} relative)
  target_link_options(${target} PRIVATE ${relative})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${copy})
endfunction()

function(velorn_pdb target)
  velorn_relative_to_link_folder(${CMAKE_BINARY_DIR} output_folder)
  target_link_options(${target} PRIVATE -Wl,--pdb=${output_folder}/$<TARGET_FILE_NAME:${target}>.pdb
    -Wl,-Xlink=-pdbaltpath:$<TARGET_FILE_NAME:${target}>.pdb -Wl,-Xlink=-pdbsourcepath:/velorn/build)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VELORN_LLVM_OBJCOPY} --strip-debug $<TARGET_FILE:${target}> VERBATIM)
endfunction()
