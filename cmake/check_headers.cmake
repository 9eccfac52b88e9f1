# Compiles every public header alone, as C++17 and as C++20, with warnings as errors.
# Called as: cmake -DCXX=<compiler> -DINCLUDE_DIR=<include dir> -P check_headers.cmake
file(GLOB headers RELATIVE ${INCLUDE_DIR} ${INCLUDE_DIR}/zrv/*.h)
set(failed "")
foreach(standard c++17 c++20)
  foreach(header ${headers})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/header_alone.cpp "#include \"${header}\"\n")
    execute_process(
      COMMAND ${CXX} -std=${standard} -fsyntax-only -Wall -Wextra -Werror -I${INCLUDE_DIR}
              ${CMAKE_CURRENT_BINARY_DIR}/header_alone.cpp
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message("${header} (${standard}):\n${output}")
      list(APPEND failed "${header} (${standard})")
    endif()
  endforeach()
endforeach()
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/header_alone.cpp)
if(failed)
  message(FATAL_ERROR "headers that do not compile alone: ${failed}")
endif()
