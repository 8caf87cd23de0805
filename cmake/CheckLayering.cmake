cmake_minimum_required(VERSION 3.16)
# The layering of src/, checked on the sources: the engine layer (platform) includes no other
# folder of src/, and the front end (render) only platform and itself. Run as a test:
#   cmake -DSOURCE_DIR=<repo>/src -P CheckLayering.cmake
# Fails naming each file, line and include that points the wrong way.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "pass -DSOURCE_DIR=<repo>/src")
endif()
file(GLOB children RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(folders "")
foreach(child ${children})
  if(IS_DIRECTORY ${SOURCE_DIR}/${child})
    list(APPEND folders ${child})
  endif()
endforeach()

# folder -> the folders of src/ it may include
set(allowed_platform platform)
set(allowed_render platform render)

set(violations 0)
foreach(layer platform render)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    # Both quote forms: src/ is on every target's include path, so <gameplay/Player.h> builds too.
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    get_filename_component(here ${source} DIRECTORY)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" target "${line}")
      # A path that climbs ("../gameplay/Player.h", "platform/../gameplay/Player.h") is read from
      # where the compiler starts: the file's folder for "./" and "../", else src/.
      if(target MATCHES "^\\.\\.?/")
        get_filename_component(resolved ${here}/${target} ABSOLUTE)
        file(RELATIVE_PATH target ${SOURCE_DIR} ${resolved})
      elseif(target MATCHES "/\\.\\.?/")
        get_filename_component(resolved ${SOURCE_DIR}/${target} ABSOLUTE)
        file(RELATIVE_PATH target ${SOURCE_DIR} ${resolved})
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      if(NOT target MATCHES "/" OR NOT top IN_LIST folders)
        continue()  # a library's header or a file beside it
      endif()
      if(NOT top IN_LIST allowed_${layer})
        file(RELATIVE_PATH shown ${SOURCE_DIR}/.. ${source})
        message(SEND_ERROR "${shown}: includes \"${target}\"; ${layer}/ may include only: ${allowed_${layer}}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layering")
endif()
message(STATUS "layering: platform/ and render/ include only what they may")
