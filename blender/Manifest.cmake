# Writes ADDON/blender_manifest.toml, with which Blender 4.2 and later install
# the add-on as an extension (older ones read bl_info), for the platforms
# whose libraries ADDON/lib holds:
#   cmake -DADDON=velorn_ring -DVERSION=1.2.0 -DLICENSE=LICENSE -P Manifest.cmake
# The copyright is the licence's.
# Blender's names for the platforms of the add-on's lib folders.
set(platform_linux-x86_64 linux-x64)
set(platform_windows-x86_64 windows-x64)
file(GLOB folders RELATIVE ${ADDON}/lib ${ADDON}/lib/*)
list(SORT folders)
set(platforms "")
foreach(folder IN LISTS folders)
  if(NOT DEFINED platform_${folder})
    message(FATAL_ERROR "${ADDON}/lib/${folder}: no Blender platform for this folder")
  endif()
  list(APPEND platforms "\"${platform_${folder}}\"")
endforeach()
if(NOT platforms)
  message(FATAL_ERROR "${ADDON}/lib holds no platform's libraries")
endif()
list(JOIN platforms ", " platforms)
file(STRINGS ${LICENSE} copyright REGEX "^Copyright \\(c\\) ")
if(NOT copyright MATCHES "^Copyright \\(c\\) ([^;]+)$")
  message(FATAL_ERROR "${LICENSE}: no copyright line")
endif()
set(copyright "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[0-9 ,-]+" "" copyright_holder "${copyright}")
file(CONFIGURE OUTPUT ${ADDON}/blender_manifest.toml CONTENT [[
schema_version = "1.0.0"

id = "velorn_ring"
version = "@VERSION@"
name = "Velorn Ring"
tagline = "Torus-knot rings from the Velorn module, with a redo panel"
maintainer = "@copyright_holder@"
type = "add-on"
tags = ["Add Mesh"]

blender_version_min = "4.2.0"

license = ["SPDX:MIT"]
copyright = ["@copyright@"]
platforms = [@platforms@]

[permissions]
files = "Settings files for the module, in the temporary folder"
]] @ONLY)
