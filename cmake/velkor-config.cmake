# Package file for find_package(velkor): defines the target velkor::velkor,
# which carries what a host's link needs (the C++ runtime, libm, threads).
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/velkor-targets.cmake")
