# Runs VELKOR on SCRIPT with the argument INPUT and requires its standard
# output to be exactly the bytes of EXPECTED.
execute_process(
  COMMAND ${VELKOR} ${SCRIPT} ${INPUT}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} ${INPUT} failed (${status}):\n${out}")
endif()
file(READ ${EXPECTED} want)
if(NOT want STREQUAL out)
  message(FATAL_ERROR "${SCRIPT} ${INPUT} printed:\n${out}\nexpected:\n${want}")
endif()
