# Writes a C++ source that holds files as byte arrays, for the host's
# WebAssets.h. Run as cmake -DLIST=... -DOUTPUT=... -P Embed.cmake, where
# LIST names a file of lines "path|content type|file".
file(STRINGS "${LIST}" entries)
set(arrays "")
set(table "")
set(index 0)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 path)
  list(GET fields 1 type)
  list(GET fields 2 file)
  if(type MATCHES "^text/")
    string(APPEND type "; charset=utf-8")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${file} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char Asset${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"${path}\", \"${type}\", Asset${index}, sizeof Asset${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from host/view/web and the pinned front-end packages; do not edit.
#include \"host/view/WebAssets.h\"

namespace {

${arrays}
const WebAsset Assets[] = {
${table}};

}  // namespace

const WebAsset* FindWebAsset(std::string_view path) {
  for (const WebAsset& asset : Assets)
    if (path == asset.Path) return &asset;
  return nullptr;
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
