# Installs the build into a temporary prefix, then configures, builds and runs a small outside project
# against it twice: once through find_package(zrv), once through pkg-config.
# Called as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCXX=... -DCXX_FLAGS=... -DGENERATOR=... -P check_install.cmake
set(work ${BUILD_DIR}/install_check)
file(REMOVE_RECURSE ${work})
set(prefix ${work}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${output}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(way package pkgconfig)
  set(use_pkg_config OFF)
  if(way STREQUAL "pkgconfig")
    set(use_pkg_config ON)
    set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig:${prefix}/lib64/pkgconfig")
  endif()
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/outside -B ${work}/${way} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
      -DUSE_PKG_CONFIG=${use_pkg_config} -DCMAKE_BUILD_RPATH=${prefix}/lib)
  run(${CMAKE_COMMAND} --build ${work}/${way})
  run(${work}/${way}/outside)
endforeach()
file(REMOVE_RECURSE ${work})
