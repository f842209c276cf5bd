# cmake -DDEPFILE=FILE -P BitloomDepfile.cmake
#
# Names the stamp of bitloom_add_assets as the depfile's target in place of the header it
# was written for (the first target, where a C file follows it): the rule that Make and
# Ninja run is the stamp's. The target is the text
# before the first ':' that no backslash escapes; a path escaped for a depfile stays escaped
# with ".stamp" after it.
if(NOT DEPFILE)
    message(FATAL_ERROR "BitloomDepfile.cmake: -DDEPFILE=FILE is required")
endif()
file(READ "${DEPFILE}" text)
string(LENGTH "${text}" length)
set(from 0)
set(colon -1)
while(from LESS length)
    string(SUBSTRING "${text}" ${from} -1 rest)
    string(FIND "${rest}" ":" found)
    if(found EQUAL -1)
        break()
    endif()
    math(EXPR at "${from} + ${found}")
    math(EXPR from "${at} + 1")
    if(at GREATER 0)
        math(EXPR before "${at} - 1")
        string(SUBSTRING "${text}" ${before} 1 previous)
        if(previous STREQUAL "\\")
            continue()
        endif()
    endif()
    set(colon ${at})
    break()
endwhile()
if(colon EQUAL -1)
    message(FATAL_ERROR "BitloomDepfile.cmake: ${DEPFILE} names no target")
endif()
string(SUBSTRING "${text}" 0 ${colon} target)
string(SUBSTRING "${text}" ${colon} -1 rest)
# The header is the first target; the C file of SOURCE after it is the same rule's too.
string(REGEX MATCH "^([^ \\\\]|\\\\.)*" target "${target}")
file(WRITE "${DEPFILE}" "${target}.stamp${rest}")
