# bitloom_add_assets(TARGET MANIFEST FILE [OUTPUT DIR] [SOURCE])
#
# Converts every picture that the manifest FILE lists into one header, DIR/NAME.h for a
# manifest NAME.yaml (DIR defaults to bitloom/ in the current binary folder), adds it to
# TARGET's sources and DIR to its include folders. With SOURCE the arrays are defined once
# in DIR/NAME.c, also added to TARGET, and the header declares them extern: every file that
# includes it shares the one copy. The header is made again when the
# manifest, a picture, a tileset, bitloom-convert or a program it hands requests on to
# changes: bitloom-convert writes a depfile of everything it read. A header whose text would
# not change is left untouched, so that nothing that includes it is compiled again.
#
# The rule's output is a stamp beside the header (NAME.h.stamp), touched by every
# conversion, and the header is its by-product: Make, which has no restat, then sees the
# rule done once it ran, and does not convert an unchanged header again and again; Ninja
# reads the header's unchanged time as before.

# Policies recorded with the function: 3.20 transforms the depfile's paths for Ninja
# (CMP0116) and takes DEPFILE with the Makefile generators.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.28)

# The folder of this file, for the depfile script beside it: a function's
# CMAKE_CURRENT_LIST_DIR is its caller's.
set_property(GLOBAL PROPERTY BITLOOM_PACKAGE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(bitloom_add_assets target)
    cmake_parse_arguments(PARSE_ARGV 1 BITLOOM "SOURCE" "MANIFEST;OUTPUT" "")
    if(BITLOOM_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "bitloom_add_assets: unknown arguments: ${BITLOOM_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT BITLOOM_MANIFEST)
        message(FATAL_ERROR "bitloom_add_assets: MANIFEST FILE is required")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "bitloom_add_assets: ${target} is not a target")
    endif()
    get_filename_component(manifest "${BITLOOM_MANIFEST}" ABSOLUTE
        BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(BITLOOM_OUTPUT)
        get_filename_component(output "${BITLOOM_OUTPUT}" ABSOLUTE
            BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    else()
        set(output "${CMAKE_CURRENT_BINARY_DIR}/bitloom")
    endif()
    get_filename_component(stem "${manifest}" NAME_WE)
    set(header "${output}/${stem}.h")
    file(MAKE_DIRECTORY "${output}")

    set(source_arguments "")
    set(source_file "")
    if(BITLOOM_SOURCE)
        set(source_file "${output}/${stem}.c")
        set(source_arguments --source "${source_file}")
    endif()

    get_property(package_dir GLOBAL PROPERTY BITLOOM_PACKAGE_DIR)
    get_property(helpers GLOBAL PROPERTY BITLOOM_HELPER_PROGRAMS)

    add_custom_command(
        OUTPUT "${header}.stamp"
        BYPRODUCTS "${header}" ${source_file}
        COMMAND Bitloom::bitloom-convert manifest -o "${header}" ${source_arguments}
                --depfile "${header}.d" "${manifest}"
        COMMAND "${CMAKE_COMMAND}" "-DDEPFILE=${header}.d"
                -P "${package_dir}/BitloomDepfile.cmake"
        COMMAND "${CMAKE_COMMAND}" -E touch "${header}.stamp"
        DEPENDS "${manifest}" "$<TARGET_FILE:Bitloom::bitloom-convert>" ${helpers}
                "${package_dir}/BitloomDepfile.cmake"
        DEPFILE "${header}.d"
        COMMENT "Converting the pictures of ${BITLOOM_MANIFEST}"
        VERBATIM)
    target_sources(${target} PRIVATE "${header}" "${header}.stamp" ${source_file})
    target_include_directories(${target} PRIVATE "${output}")
endfunction()

cmake_policy(POP)
