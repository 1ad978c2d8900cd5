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
