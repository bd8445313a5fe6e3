# Package file for find_package(velkor): defines the target velkor::velkor.
include("${CMAKE_CURRENT_LIST_DIR}/velkor-targets.cmake")
