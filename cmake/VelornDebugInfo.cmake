# Debug information in every Linux build, which the packages keep apart from
# the stripped binaries (velorn-dbgsym, the -debug archive). It does not
# change the code; the folders it names are mapped to fixed ones, as on
# Windows.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-g>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=/velorn>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-fdebug-prefix-map=${PROJECT_BINARY_DIR}=/velorn/build>")

# After each link of target, its debug information in
# VELORN_DEBUG_TREES/target/.build-id/, laid out as the system's debug folder.
set(VELORN_DEBUG_TREES ${PROJECT_BINARY_DIR}/debug)
function(velorn_split_debug_info target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DOUTPUT=${VELORN_DEBUG_TREES}/${target}
            -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF} -P ${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake
    VERBATIM)
endfunction()
