# Compiler settings shared by every target of the project.

add_library(t7_options INTERFACE)
target_compile_options(t7_options INTERFACE
    -Wall -Wextra -Wpedantic
    $<$<BOOL:${T7_WERROR}>:-Werror>)

# Line tables alone (-g1) still give every backtrace, sanitizer report and failed test its
# file and line, at about two thirds of the compile and link time of full debug information.
option(T7_LINE_TABLES "Debug information of line tables only (-g1)" OFF)
if(T7_LINE_TABLES)
    target_compile_options(t7_options INTERFACE $<$<NOT:$<CONFIG:Release,MinSizeRel>>:-g1>)
endif()

if(T7_SANITIZE)
    target_compile_options(t7_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(t7_options INTERFACE -fsanitize=address,undefined)
endif()

if(T7_CLANG_TIDY)
    find_program(CLANG_TIDY_EXE NAMES clang-tidy clang-tidy-14 REQUIRED)
    set(CMAKE_CXX_CLANG_TIDY "${CLANG_TIDY_EXE}")
endif()

# Adds the subfolders of a layer, so that each subsystem owns its own list of sources.
function(t7_add_subsystems)
    foreach(sub IN LISTS ARGN)
        add_subdirectory(${sub})
    endforeach()
endfunction()
