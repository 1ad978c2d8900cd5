# Install rules in the layout of a Linux system, and CPack for a Debian package and a .tar.gz
# (scripts/package.sh runs it). Paths are relative to the prefix: /usr in the Debian package, the
# archive's top folder in the .tar.gz, whose install.sh copies them into ~/.lv2, ~/.vst3 and
# ~/.local.
#
#   lib/lv2/Halvane.lv2            the LV2 bundle (plug-in, UI and its description)
#   lib/vst3/Halvane.vst3          the VST3 bundle
#   bin/halvane                    the standalone application, with a desktop entry and an icon
#   bin/halvane-render             the renderer
#   share/man/man1                 both programs' manual pages
#   share/doc/halvane              the manual and its pictures, and the notices (copyright)
#
# Components: "halvane" is all of the above; "debian" adds the Debian changelog and lintian's
# overrides to the package, "archive" adds install.sh and the GPL's text to the archive (a Debian
# system has it in /usr/share/common-licenses).

# Packaging installs what the build made and never builds: scripts/package.sh builds first, and the
# package test runs after the build, beside other tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(HALVANE_ARTEFACTS_DIR "${CMAKE_BINARY_DIR}/plugin/Halvane_artefacts/$<CONFIG>")
set(HALVANE_PACKAGE_RELEASE 1)   # the Debian revision of this version's package

# The Debian changelog's latest entry must be this version's.
file(STRINGS "${PROJECT_SOURCE_DIR}/resources/linux/changelog" _changelog_head LIMIT_COUNT 1)
if(NOT _changelog_head MATCHES "^halvane \\(${PROJECT_VERSION}-${HALVANE_PACKAGE_RELEASE}\\) ")
    message(FATAL_ERROR "resources/linux/changelog starts with '${_changelog_head}': add an entry for "
                        "${PROJECT_VERSION}-${HALVANE_PACKAGE_RELEASE} at its top")
endif()

# Manual pages (with the version filled in) and the changelog, compressed as Debian keeps them
# (gzip -n: no name or time stamp in the file, so the package is reproducible).
set(_packaging_dir "${CMAKE_BINARY_DIR}/packaging")
set(_compressed)
foreach(_page halvane.1 halvane-render.1)
    configure_file("${PROJECT_SOURCE_DIR}/resources/linux/${_page}.in" "${_packaging_dir}/${_page}" @ONLY)
endforeach()
foreach(_source "${_packaging_dir}/halvane.1" "${_packaging_dir}/halvane-render.1" "${PROJECT_SOURCE_DIR}/resources/linux/changelog")
    get_filename_component(_name "${_source}" NAME)
    if(_name STREQUAL "changelog")
        set(_name "changelog.Debian")
    endif()
    add_custom_command(OUTPUT "${_packaging_dir}/${_name}.gz"
        COMMAND gzip -9 -n -c "${_source}" > "${_packaging_dir}/${_name}.gz"
        DEPENDS "${_source}"
        VERBATIM)
    list(APPEND _compressed "${_packaging_dir}/${_name}.gz")
endforeach()
add_custom_target(halvane_packaging_files ALL DEPENDS ${_compressed})

# The plug-ins and programs. Targets are installed as targets, so that CPack strips them.
install(TARGETS Halvane_LV2 LIBRARY DESTINATION lib/lv2/Halvane.lv2 COMPONENT halvane)
install(FILES
        "${HALVANE_ARTEFACTS_DIR}/LV2/Halvane.lv2/manifest.ttl"
        "${HALVANE_ARTEFACTS_DIR}/LV2/Halvane.lv2/halvane.ttl"
        "${HALVANE_ARTEFACTS_DIR}/LV2/Halvane.lv2/presets.ttl"
    DESTINATION lib/lv2/Halvane.lv2 COMPONENT halvane)

# The VST3 bundle as the framework lays it out: the module in Contents/<architecture>-linux.
get_target_property(_vst3_module_dir Halvane_VST3 LIBRARY_OUTPUT_DIRECTORY)
get_filename_component(_vst3_arch_dir "${_vst3_module_dir}" NAME)
install(TARGETS Halvane_VST3 LIBRARY DESTINATION "lib/vst3/Halvane.vst3/Contents/${_vst3_arch_dir}" COMPONENT halvane)

install(TARGETS halvane-render RUNTIME DESTINATION bin COMPONENT halvane)
# The application is "Halvane" in the build and "halvane" on the system; installed as a file, so it
# is stripped here when CPack strips.
install(PROGRAMS "$<TARGET_FILE:Halvane_Standalone>" DESTINATION bin RENAME halvane COMPONENT halvane)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/halvane\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT halvane)

install(FILES "${PROJECT_SOURCE_DIR}/resources/linux/halvane.desktop" DESTINATION share/applications COMPONENT halvane)
install(FILES "${PROJECT_SOURCE_DIR}/resources/linux/halvane.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT halvane)
install(FILES "${_packaging_dir}/halvane.1.gz" "${_packaging_dir}/halvane-render.1.gz"
    DESTINATION share/man/man1 COMPONENT halvane)

install(FILES "${PROJECT_SOURCE_DIR}/docs/manual.md" "${HALVANE_COPYRIGHT_FILE}" DESTINATION share/doc/halvane COMPONENT halvane)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/images" DESTINATION share/doc/halvane COMPONENT halvane)
install(FILES "${_packaging_dir}/changelog.Debian.gz" DESTINATION share/doc/halvane COMPONENT debian)
install(FILES "${PROJECT_SOURCE_DIR}/resources/linux/lintian-overrides" DESTINATION share/lintian/overrides
    RENAME halvane COMPONENT debian)

install(PROGRAMS "${PROJECT_SOURCE_DIR}/scripts/archive-install.sh" DESTINATION . RENAME install.sh COMPONENT archive)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION share/doc/halvane COMPONENT archive)

#==============================================================================
# CPack: `cpack` in the build folder (or scripts/package.sh) writes both into build/package.
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME "halvane")
set(CPACK_PACKAGE_VENDOR "Halvane Audio")
set(CPACK_PACKAGE_CONTACT "Halvane Audio <packages@halvane.audio>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analogue-modelled stereo channel strip (LV2, VST3, standalone)")
set(CPACK_PACKAGE_DESCRIPTION [=[
Halvane is a channel strip plug-in: a tube input stage with a sagging
rectifier supply, an optical leveler, a four-band equaliser and a vari-mu or
VCA compressor in switchable order, tube saturation, a mid/side matrix, a
brickwall limiter and an output transformer, run at 1x, 2x or 4x
oversampling.

This package holds the LV2 and VST3 plug-ins, a standalone application and
halvane-render, which runs audio files through the strip from the command
line.]=])
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_PACKAGE_FILE_NAME "halvane-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)                 # halvane_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HALVANE_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://halvane.audio")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The libraries the binaries link are found by dpkg-shlibdeps (dpkg-dev). The framework opens the X
# libraries itself at run time (dlopen), which no tool can see, and draws text with the fonts
# fontconfig lists: those are named here, but for libX11, which the LV2 UI links (dpkg-shlibdeps
# finds it; the package test checks that every one of them is there).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1, fontconfig-config, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jalv | ardour | carla")

# One package of each kind, holding the components chosen per generator when CPack runs: the
# project is installed once per component (build folder, project, component, folder).
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/packaging/CPackProjectConfig.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}" "
if(CPACK_GENERATOR STREQUAL \"DEB\")
    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Halvane;halvane;/;${CMAKE_BINARY_DIR};Halvane;debian;/\")
else()
    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Halvane;halvane;/;${CMAKE_BINARY_DIR};Halvane;archive;/\")
endif()
")

include(CPack)
