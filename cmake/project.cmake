# Small helpers shared by the project's CMake files.

# Makes a folder holding only the named subfolders of /usr/include and stores its path in VAR.
function(qb_third_party_headers var)
    set(dir ${CMAKE_BINARY_DIR}/third_party/include)
    file(MAKE_DIRECTORY ${dir})
    foreach(name IN LISTS ARGN)
        if(NOT EXISTS /usr/include/${name})
            message(FATAL_ERROR "/usr/include/${name} is missing: run tools/setup")
        endif()
        file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
    endforeach()
    set(${var} ${dir} PARENT_SCOPE)
endfunction()

# Warnings are errors in our own code; third-party headers come in as system includes.
function(qb_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
    target_include_directories(${target} SYSTEM PRIVATE ${QB_THIRD_PARTY_INCLUDE})
endfunction()

# Registers one test executable with ctest (one Wine process for all its cases).
function(qb_add_test name label)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()
