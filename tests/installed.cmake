# Installs the build BUILD into WORK/prefix and builds hosts on their own
# against it, each checked by what it prints: the embedding example EXAMPLE
# (C++, find_package) and the C host HOSTS (find_package in a project of
# LANGUAGES C), and both again with a plain compiler (CC, CXX) given only
# what pkg-config says.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
foreach(file include/velkor.h lib/libvelkor.a lib/cmake/velkor/velkor-config.cmake
             lib/pkgconfig/velkor.pc bin/velkor)
  if(NOT EXISTS ${WORK}/prefix/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()

function(check_output name command arg expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMAND=${command} -DARG=${arg}
                          -DEXPECTED=${expected} -P ${CMAKE_CURRENT_LIST_DIR}/expect_output.cmake
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} printed something else")
  endif()
endfunction()

function(build_with_cmake name source)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK}/${name} -G ${GENERATOR}
                          -DCMAKE_PREFIX_PATH=${WORK}/prefix
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring ${name} failed:\n${log}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${name}
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building ${name} failed:\n${log}")
  endif()
endfunction()

build_with_cmake(example ${EXAMPLE})
check_output("the installed example" ${WORK}/example/rules ${EXAMPLE}/rules.py
             ${EXAMPLE}/expected.out)
build_with_cmake(c_host ${HOSTS})
check_output("the C host" ${WORK}/c_host/c_host "" ${HOSTS}/expected.out)

set(ENV{PKG_CONFIG_PATH} ${WORK}/prefix/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs velkor RESULT_VARIABLE status
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know velkor")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
foreach(host "${CC};${HOSTS}/host.c;c_host_pc" "${CXX};${EXAMPLE}/rules.cpp;rules_pc")
  list(GET host 0 compiler)
  list(GET host 1 source)
  list(GET host 2 out)
  execute_process(COMMAND ${compiler} ${source} ${flags} -o ${WORK}/${out}
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${compiler} ${source} with pkg-config's flags failed:\n${log}")
  endif()
endforeach()
check_output("the C host built with pkg-config" ${WORK}/c_host_pc "" ${HOSTS}/expected.out)
check_output("the example built with pkg-config" ${WORK}/rules_pc ${EXAMPLE}/rules.py
             ${EXAMPLE}/expected.out)
