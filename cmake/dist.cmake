# Makes the source package OUT (a .tar.gz of velkor-VERSION/): the files of
# the source tree SOURCE that git tracks or would track, and the compiler
# images bootstrapped by PYTHON from them in compiler/images/, with the
# checksums of their sources, so that a build of the package needs no
# python3 (compiler/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/image_sources.cmake)
get_filename_component(stage ${OUT}.stage ABSOLUTE)
set(top ${stage}/velkor-${VERSION})
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND git -C ${SOURCE} ls-files --cached --others --exclude-standard
                OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git cannot list the source tree ${SOURCE}")
endif()
string(REPLACE "\n" ";" listed "${listed}")
foreach(file ${listed})
  if(EXISTS ${SOURCE}/${file} AND NOT IS_DIRECTORY ${SOURCE}/${file})
    get_filename_component(dir ${top}/${file} DIRECTORY)
    file(COPY ${SOURCE}/${file} DESTINATION ${dir})
  endif()
endforeach()
set(images ${top}/compiler/images)
file(MAKE_DIRECTORY ${images})
foreach(m tokenize parse encode py2bc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1
                          ${PYTHON} -S ${SOURCE}/compiler/py2bc.py ${SOURCE}/compiler/${m}.py
                          ${images}/${m}.vkc -nopos
                  WORKING_DIRECTORY ${SOURCE}/compiler RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bootstrapping compiler module ${m} failed")
  endif()
endforeach()
vk_image_source_sums(sums ${top}/compiler)
string(REPLACE ";" "\n" sums "${sums}")
file(WRITE ${images}/sources.sha256 "${sums}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUT} velkor-${VERSION}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
file(REMOVE_RECURSE ${stage})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${OUT} failed")
endif()
