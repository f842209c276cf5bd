# The option table, its argument walker, its help and the reporter: plain C++17, no Qt. Built
# here, from tests/CMakeLists.txt, until core/ has a CMakeLists.txt of its own.
set(core_options_dir ${PROJECT_SOURCE_DIR}/core)
add_library(bitloom_options STATIC
    ${core_options_dir}/choices.h
    ${core_options_dir}/helptext.cpp
    ${core_options_dir}/helptext.h
    ${core_options_dir}/nametables.cpp
    ${core_options_dir}/nametables.h
    ${core_options_dir}/optionparser.cpp
    ${core_options_dir}/optionparser.h
    ${core_options_dir}/options.cpp
    ${core_options_dir}/options.h
    ${core_options_dir}/reporter.cpp
    ${core_options_dir}/reporter.h
    ${core_options_dir}/settings.h
)
target_include_directories(bitloom_options PUBLIC ${core_options_dir})
target_compile_definitions(bitloom_options PRIVATE BITLOOM_VERSION="${PROJECT_VERSION}")
set_target_properties(bitloom_options PROPERTIES AUTOMOC OFF)

# The new walker against today's parser: in-process for the requests, and through the built
# program for every text it prints.
add_executable(tst_options
    ${PROJECT_SOURCE_DIR}/tests/core/tst_options.cpp
    ${PROJECT_SOURCE_DIR}/tests/core/oldparser.cpp
    ${PROJECT_SOURCE_DIR}/tests/core/oldparser.h)
target_include_directories(tst_options PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(tst_options PRIVATE bitloom_options Qt5::Test)
if(TARGET bitloom_commands)
    target_link_libraries(tst_options PRIVATE bitloom_commands)
endif()
target_compile_definitions(tst_options PRIVATE
    BITLOOM_CONVERT_PATH="$<TARGET_FILE:bitloom-convert>"
    BITLOOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BITLOOM_VERSION="${PROJECT_VERSION}")
add_dependencies(tst_options bitloom-convert)
add_test(NAME options COMMAND tst_options)
set_tests_properties(options PROPERTIES TIMEOUT 600)
