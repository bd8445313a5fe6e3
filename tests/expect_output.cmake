# Runs COMMAND ARG and checks that it exits with 0 and prints exactly the
# file EXPECTED.
execute_process(COMMAND ${COMMAND} ${ARG} OUTPUT_VARIABLE out RESULT_VARIABLE status)
file(READ ${EXPECTED} want)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMMAND} exited with ${status}:\n${out}")
endif()
if(NOT out STREQUAL want)
  message(FATAL_ERROR "${COMMAND} printed:\n${out}\nexpected:\n${want}")
endif()
