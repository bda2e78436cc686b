# Writes a C++ source holding files as byte arrays and the look-up by id.
# Called at build time: cmake -DOUTPUT=<file.cpp> -DENTRIES=<id>=<path>;... -P
if(NOT OUTPUT OR NOT ENTRIES)
  message(FATAL_ERROR "EmbedResources.cmake needs OUTPUT and ENTRIES")
endif()

set(arrays "")
set(cases "")
foreach(entry IN LISTS ENTRIES)
  string(REGEX MATCH "^([0-9]+)=(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "bad resource entry '${entry}', expected <id>=<path>")
  endif()
  set(id ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  # Sixteen bytes per line keeps the generated file readable.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  get_filename_component(name "${path}" NAME)
  string(APPEND arrays "// ${name}, ${size} bytes\nconst uint8_t kResource${id}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND cases "    case ${id}:\n        return {kResource${id}, sizeof kResource${id}};\n")
endforeach()

set(content "// Generated from the files in resources/img; do not edit.
#include \"resources/Resources.h\"

namespace Orvo
{

namespace
{

${arrays}} // namespace

std::span<const uint8_t> findResource(int id)
{
    switch (id)
    {
${cases}    default:
        return {};
    }
}

} // namespace Orvo
")

# Rewriting an unchanged file would rebuild everything that depends on it.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
