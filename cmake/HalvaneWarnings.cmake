# The warning flags JUCE recommends (juce_recommended_warning_flags), available also when JUCE is
# not configured (the DSP-only build). Applied to our own sources only; JUCE's module sources keep
# their own settings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(HALVANE_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
        -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
        -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
        -Wno-ignored-qualifiers -Wswitch-enum
        -Wredundant-decls -Wno-strict-overflow -Wshadow
        -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(HALVANE_WARNING_FLAGS
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing
        -Wuninitialized -Wunused-parameter -Wconversion -Wsign-compare
        -Wint-conversion -Wconditional-uninitialized -Wconstant-conversion
        -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code
        -Wcast-align -Wshift-sign-overflow -Wmissing-prototypes
        -Wno-ignored-qualifiers -Wswitch-enum -Wpedantic -Wdeprecated
        -Wzero-as-null-pointer-constant -Wunused-private-field
        -Woverloaded-virtual -Wreorder -Winconsistent-missing-destructor-override)
else()
    set(HALVANE_WARNING_FLAGS "")
endif()

option(HALVANE_WERROR "Treat warnings in our own sources as errors" OFF)
if(HALVANE_WERROR)
    list(APPEND HALVANE_WARNING_FLAGS -Werror)
endif()

add_library(halvane_warning_flags INTERFACE)
target_compile_options(halvane_warning_flags INTERFACE ${HALVANE_WARNING_FLAGS})
