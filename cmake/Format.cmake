# clang-format over every layer, platform, test, benchmark and fuzz target:
#   cmake -P cmake/Format.cmake
get_filename_component(source_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
set(patterns ${source_root}/main.cpp)
foreach(folder ${HOFEDIT_LAYERS} ${HOFEDIT_OTHER_PLATFORMS} tests bench fuzz)
  list(APPEND patterns ${source_root}/${folder}/*.cpp ${source_root}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE sources ${patterns})
list(FILTER sources EXCLUDE REGEX "/node_modules/")
execute_process(COMMAND clang-format -i ${sources} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-format failed (${status})")
endif()
