# Finds JUCE: Debian's juce-modules-source (JUCE 7.0.5) by default, or a JUCE 8 source tree given in
# HALVANE_JUCE_DIR. Nothing is downloaded at configure time.
if(HALVANE_JUCE_DIR)
    if(NOT EXISTS "${HALVANE_JUCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "HALVANE_JUCE_DIR=${HALVANE_JUCE_DIR} is not a JUCE source tree")
    endif()
    add_subdirectory("${HALVANE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    set(HALVANE_SYSTEM_JUCE OFF)
else()
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
    set(HALVANE_SYSTEM_JUCE ON)
endif()

# Debian's JUCE is configured to use the system codec and image libraries but its CMake files do
# not link them; the renderer needs FLAC, so link the system libraries explicitly.
add_library(halvane_juce_system_libs INTERFACE)
if(HALVANE_SYSTEM_JUCE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(HALVANE_SYSLIBS REQUIRED IMPORTED_TARGET flac libpng libjpeg zlib)
    target_link_libraries(halvane_juce_system_libs INTERFACE PkgConfig::HALVANE_SYSLIBS)
endif()

# Formats built by the framework's wrappers: VST3 and Standalone everywhere, the Audio Unit on macOS.
# The LV2 plug-in has a wrapper of our own (plugin/lv2), built on Linux.
set(HALVANE_FORMATS VST3 Standalone)
if(APPLE)
    list(APPEND HALVANE_FORMATS AU)
endif()
