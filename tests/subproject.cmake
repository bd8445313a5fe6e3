# Makes the source package of SOURCE (cmake/dist.cmake, with PYTHON) in
# WORK, and builds the C host HOSTS with the package as a subdirectory of
# its own project while python3 cannot be found: only the library is built,
# from the packaged compiler images, and the host prints what it should.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/host)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DOUT=${WORK}/velkor.tar.gz
                        -DVERSION=${VERSION} -DPYTHON=${PYTHON} -P ${SOURCE}/cmake/dist.cmake
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "making the source package failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${WORK}/velkor.tar.gz WORKING_DIRECTORY ${WORK})
file(COPY ${HOSTS}/host.c DESTINATION ${WORK}/host)
file(WRITE ${WORK}/host/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(host LANGUAGES C)
add_subdirectory(${WORK}/velkor-${VERSION} velkor)
add_executable(c_host host.c)
target_link_libraries(c_host PRIVATE velkor::velkor)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/host -B ${WORK}/build -G ${GENERATOR}
                        -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the host failed:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build -j 2
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the host failed:\n${log}")
endif()
foreach(built velkor/velkor velkor/vkdis velkor/tests)
  if(EXISTS ${WORK}/build/${built})
    message(FATAL_ERROR "the subproject built ${built}, not the library alone")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMAND=${WORK}/build/c_host -DARG=
                        -DEXPECTED=${HOSTS}/expected.out
                        -P ${CMAKE_CURRENT_LIST_DIR}/expect_output.cmake
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the host built with the subproject printed something else")
endif()
file(REMOVE_RECURSE ${WORK})
