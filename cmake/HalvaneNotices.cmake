# The licence notices of what Halvane's binaries are built from, composed at configure time from
# the texts in resources/licenses/, tavrin/LICENSE and the VST3 SDK's own licence files in the JUCE
# tree being built (Debian's JUCE 7 ships SDK 3.7, dual GPLv3/proprietary; newer JUCE 8 trees ship
# the MIT-licensed SDK 3.8), so that the notice always matches the SDK that was compiled in.
#
#   HALVANE_COPYRIGHT_FILE   every notice: installed as share/doc/halvane/copyright
#   HALVANE_BOX_NOTICES_FILE the same without Tavrin's, whose licence the INFO box shows first anyway;
#                            embedded in the plug-in for the box's licences tab
#
# Each section is its text, separated by a rule; the first line of each text names the component.

set(_vst3_sdk_dir "")
foreach(_candidate
        "${JUCE_MODULES_DIR}/juce_audio_processors_headless/format_types/VST3_SDK"
        "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
    if(EXISTS "${_candidate}/LICENSE.txt")
        set(_vst3_sdk_dir "${_candidate}")
        break()
    endif()
endforeach()
if(NOT _vst3_sdk_dir)
    message(FATAL_ERROR "The VST3 SDK's LICENSE.txt was not found under ${JUCE_MODULES_DIR}")
endif()

# The VST3 SDK: its licence, then (SDK 3.7) the BSD licence of its base and public.sdk folders.
file(READ "${_vst3_sdk_dir}/LICENSE.txt" _vst3_text)
set(_vst3_text "VST3 SDK (in JUCE's VST3 plug-in wrapper, compiled into Halvane.vst3)\nSteinberg Media Technologies GmbH\n\n${_vst3_text}")
if(EXISTS "${_vst3_sdk_dir}/base/LICENSE.txt")
    file(READ "${_vst3_sdk_dir}/base/LICENSE.txt" _vst3_base_text)
    if(NOT _vst3_base_text STREQUAL "")
        string(APPEND _vst3_text "\nThe SDK's base and public.sdk folders are under this licence:\n\n${_vst3_base_text}")
    endif()
endif()

file(READ "${PROJECT_SOURCE_DIR}/resources/licenses/Halvane.txt" _halvane_text)
file(READ "${PROJECT_SOURCE_DIR}/tavrin/LICENSE" _tavrin_text)
file(READ "${PROJECT_SOURCE_DIR}/resources/licenses/JUCE.txt" _juce_text)
file(READ "${PROJECT_SOURCE_DIR}/resources/licenses/LV2.txt" _lv2_text)
set(_tavrin_text "Tavrin (Halvane's oversampling library, tavrin/)\n\n${_tavrin_text}")

set(_rule "\n\n------------------------------------------------------------------------------\n\n")
string(STRIP "${_vst3_text}" _vst3_text)
foreach(_name halvane tavrin juce lv2)
    string(STRIP "${_${_name}_text}" _${_name}_text)
endforeach()

set(HALVANE_COPYRIGHT_FILE "${CMAKE_BINARY_DIR}/licenses/copyright")
set(HALVANE_BOX_NOTICES_FILE "${CMAKE_BINARY_DIR}/licenses/notices.txt")
# configure_file rewrites a file only when its content changed (nothing rebuilds on every configure)
# and inserts the variable's text as it is.
file(WRITE "${CMAKE_BINARY_DIR}/licenses/notice.in" "@_notice@")
set(_notice "${_halvane_text}${_rule}${_tavrin_text}${_rule}${_juce_text}${_rule}${_vst3_text}${_rule}${_lv2_text}\n")
configure_file("${CMAKE_BINARY_DIR}/licenses/notice.in" "${HALVANE_COPYRIGHT_FILE}" @ONLY)
set(_notice "${_halvane_text}${_rule}${_juce_text}${_rule}${_vst3_text}${_rule}${_lv2_text}\n")
configure_file("${CMAKE_BINARY_DIR}/licenses/notice.in" "${HALVANE_BOX_NOTICES_FILE}" @ONLY)

# Configure again when a notice changes.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/resources/licenses/Halvane.txt"
    "${PROJECT_SOURCE_DIR}/resources/licenses/JUCE.txt"
    "${PROJECT_SOURCE_DIR}/resources/licenses/LV2.txt"
    "${PROJECT_SOURCE_DIR}/tavrin/LICENSE"
    "${_vst3_sdk_dir}/LICENSE.txt")

# Embedded in the plug-in for the INFO box: the notices and Tavrin's licence.
juce_add_binary_data(HalvaneNotices HEADER_NAME HalvaneNotices.h NAMESPACE HalvaneNotices
    SOURCES "${HALVANE_BOX_NOTICES_FILE}" "${PROJECT_SOURCE_DIR}/tavrin/LICENSE")
set_target_properties(HalvaneNotices PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Halvane PRIVATE HalvaneNotices)
