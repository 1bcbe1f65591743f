# cmake -DSOURCE_DIR=<src> -P NoRelativeIncludes.cmake
# A quoted include is looked up beside the including file before any include
# root, so "ui/Canvas.h" written in src/engine/Player.cpp would reach past the
# part's roots. Fails naming every include under SOURCE_DIR that resolves
# beside its file.
file(GLOB_RECURSE files ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(found)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(dir ${file} DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
    if(EXISTS ${dir}/${path})
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      list(APPEND found "${shown}: \"${path}\"")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "Includes found beside their file, not through an include root:\n  ${text}")
endif()
