# Installs the build BUILD into WORK/prefix, builds the example EXAMPLE on
# its own against it (find_package), and checks what the example prints.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
foreach(file include/velkor.h lib/libvelkor.a lib/cmake/velkor/velkor-config.cmake bin/velkor)
  if(NOT EXISTS ${WORK}/prefix/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/build -G ${GENERATOR}
                        -DCMAKE_PREFIX_PATH=${WORK}/prefix
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the example failed:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the example failed:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMAND=${WORK}/build/rules -DARG=${EXAMPLE}/rules.py
                        -DEXPECTED=${EXAMPLE}/expected.out
                        -P ${CMAKE_CURRENT_LIST_DIR}/expect_output.cmake
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed example printed something else")
endif()
