# Compiler settings shared by every target of the project.

add_library(t7_options INTERFACE)
target_compile_options(t7_options INTERFACE
    -Wall -Wextra -Wpedantic
    $<$<BOOL:${T7_WERROR}>:-Werror>)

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
