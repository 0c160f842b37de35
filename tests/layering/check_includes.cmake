# Checks every project include under ROOT against the layers: a file in
# folder F may include "F/..." or "G/..." only where G is a layer below F.
# LAYERS holds "layer:below,below,...;" for every layer, as CMakeLists.txt
# declares them. Lists every offending include and fails when there is one;
# a folder that is no declared layer fails too.
#
#   cmake -DLAYERS="text:;run:text;..." -DROOT=src -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED LAYERS OR NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DLAYERS=... -DROOT=DIR -P check_includes.cmake")
endif()

foreach(entry IN LISTS LAYERS)
  if(entry STREQUAL "")
    continue()
  endif()
  string(FIND "${entry}" ":" colon)
  string(SUBSTRING "${entry}" 0 ${colon} layer)
  math(EXPR rest "${colon} + 1")
  string(SUBSTRING "${entry}" ${rest} -1 below)
  string(REPLACE "," ";" below "${below}")
  set(below_${layer} ${layer} ${below})
  set(known_${layer} TRUE)
endforeach()

set(faults "")
set(checked 0)
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  if(NOT known_${folder})
    string(APPEND faults "${folder}/: a folder that is no declared layer\n")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"/]+)/([^\"]+)\"")
        set(target "${CMAKE_MATCH_1}")
        math(EXPR checked "${checked} + 1")
        if(NOT target IN_LIST below_${folder})
          string(APPEND faults
            "${source}:${number}: includes ${target}/${CMAKE_MATCH_2}, which is not below ${folder}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(NOTICE "Includes that break the layering:\n${faults}")
  message(FATAL_ERROR "The layering is broken.")
endif()
message(STATUS "${checked} project includes, each from its own layer or one below")
