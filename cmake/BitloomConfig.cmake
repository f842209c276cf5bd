# find_package(Bitloom): the imported executable Bitloom::bitloom-convert, the interface
# target Bitloom::unpack (the folder of bitloom/unpack.h) and the function
# bitloom_add_assets(), which converts a manifest's pictures into a header at build time.
#
# Everything here runs on the build machine. A cross toolchain that confines find_package to
# CMAKE_FIND_ROOT_PATH (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY, as calculator SDKs set it)
# does not look for host packages; name the package's folder there:
#     cmake -DBitloom_DIR=PREFIX/lib/cmake/Bitloom ...
# (or find_package(Bitloom NO_CMAKE_FIND_ROOT_PATH) in the project).
include("${CMAKE_CURRENT_LIST_DIR}/BitloomTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/BitloomPrograms.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/BitloomAssets.cmake")
