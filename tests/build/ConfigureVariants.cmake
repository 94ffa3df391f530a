# Configures the project without its tests (the benchmarks alone) and without both (the program
# alone), and fails on the first that CMake refuses, with CMake's own message. The build that runs
# this test has the tests without the benchmarks' help already.
foreach(variant "tests-off;-DPAL_BUILD_TESTS=OFF" "both-off;-DPAL_BUILD_TESTS=OFF;-DPAL_BUILD_BENCH=OFF")
  list(POP_FRONT variant name)
  set(folder ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -G ${GENERATOR} ${variant}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(REMOVE_RECURSE ${folder})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring with ${variant} failed:\n${errors}")
  endif()
  message(STATUS "Configured with ${variant}")
endforeach()
