# Self-hosting check: the built velkor, running the compiler driver as its
# script with -nopos, must compile SOURCE into exactly the bytes of IMAGE
# (the image the executable carries, made by the python3 bootstrap).
execute_process(
  COMMAND ${VELKOR} ${DRIVER} ${SOURCE} ${OUT} -nopos
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velkor failed (${status}) compiling ${SOURCE}:\n${out}")
endif()
file(SHA256 ${IMAGE} want)
file(SHA256 ${OUT} got)
if(NOT want STREQUAL got)
  message(FATAL_ERROR "${SOURCE}: self-compiled image differs from the bootstrap image")
endif()
