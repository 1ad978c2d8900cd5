# Sanitizer builds: everything compiled here (our code, the JUCE modules compiled into our
# targets, the tests) is instrumented, so a fault inside the framework's code is found as well.
#   HALVANE_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer (scripts/test-asan.sh,
#                              and the fuzzers, which need it)
#   HALVANE_SANITIZE=thread    ThreadSanitizer (scripts/test-tsan.sh)
# Undefined behaviour stops the program (no recovery), so a test run cannot pass over a report.
set(HALVANE_SANITIZE "" CACHE STRING "Instrument the whole build: address (with undefined) or thread")
set_property(CACHE HALVANE_SANITIZE PROPERTY STRINGS "" address thread)

if(HALVANE_BUILD_FUZZERS AND NOT HALVANE_SANITIZE)
    set(HALVANE_SANITIZE address CACHE STRING "Instrument the whole build: address (with undefined) or thread" FORCE)
endif()

if(HALVANE_SANITIZE STREQUAL "address")
    set(HALVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(HALVANE_SANITIZE STREQUAL "thread")
    set(HALVANE_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(HALVANE_SANITIZE)
    message(FATAL_ERROR "HALVANE_SANITIZE must be address or thread, not '${HALVANE_SANITIZE}'")
endif()

if(HALVANE_SANITIZER_FLAGS)
    add_compile_options(${HALVANE_SANITIZER_FLAGS})
    add_link_options(${HALVANE_SANITIZER_FLAGS})
endif()

# A fuzzer build instruments the shared code for libFuzzer (tests/fuzz). Everything else linked in
# the same build (tests, tools, the plug-ins) takes libFuzzer's instrumentation callbacks from its
# runtime without a main(), so the sanitized test suite and the fuzzers share one build directory.
if(HALVANE_BUILD_FUZZERS)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.fuzzer_no_main-${CMAKE_SYSTEM_PROCESSOR}.a
                    OUTPUT_VARIABLE HALVANE_FUZZER_NO_MAIN OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${HALVANE_FUZZER_NO_MAIN}")
        message(FATAL_ERROR "libFuzzer's runtime without main was not found (${HALVANE_FUZZER_NO_MAIN}); install libclang-rt-dev")
    endif()
    add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:HALVANE_FUZZER>>>:${HALVANE_FUZZER_NO_MAIN}>")
endif()
