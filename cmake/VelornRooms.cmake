# The rooms of the code. A library's sources include headers as
# "folder/File.h" from a tree of links of the library's own in the build,
# which holds only the folders it names; what it links brings those
# libraries' trees along. So an include from a room the library does not
# link fails to compile, and each CMakeLists.txt states a room's neighbours
# where the build holds them. Tests, benchmarks, fuzz targets and the Blender
# library see the whole tree (velorn_whole_tree).
function(velorn_room target)
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  elseif(type MATCHES "LIBRARY")
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PRIVATE ${root})
  endif()
endfunction()

# What sees every folder: a target that is no room of the code.
add_library(velorn_whole_tree INTERFACE)
target_include_directories(velorn_whole_tree INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
