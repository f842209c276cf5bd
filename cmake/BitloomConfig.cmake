# find_package(Bitloom): the imported executable Bitloom::bitloom-convert and the function
# bitloom_add_assets(), which converts a manifest's pictures into a header at build time.
include("${CMAKE_CURRENT_LIST_DIR}/BitloomTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/BitloomAssets.cmake")
