# Corrects the scale points of discrete parameters in an LV2 plug-in description (dsp.ttl).
#
#   cmake -DTTL=/path/to/Halvane.lv2/dsp.ttl -P scripts/fix-lv2-scale-points.cmake
#
# JUCE 7's LV2 wrapper publishes a choice parameter with its plain range (lv2:minimum 0,
# lv2:maximum 2 for three choices) but writes its scale points with normalised values (0, 0.5, 1),
# so hosts put the labels on the wrong values ("x4" at 1, nothing at 2). Every parameter with scale
# points is a choice or a bool, whose plain values are the integers from the minimum up: the k-th
# scale point gets the value minimum + k. Running it again changes nothing, and a description that
# is already right stays as it is.
#
# Written in CMake so that the build needs nothing beyond CMake itself.
cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "fix-lv2-scale-points: TTL must name an existing dsp.ttl (got '${TTL}')")
endif()

file(READ "${TTL}" content)

# The numeric object of the last "<predicate> <number>" before the end of text.
function(_last_integer text predicate out)
    string(FIND "${text}" "${predicate} " pos REVERSE)
    if(pos EQUAL -1)
        message(FATAL_ERROR "fix-lv2-scale-points: no ${predicate} before a scale point list in ${TTL}")
    endif()
    string(SUBSTRING "${text}" ${pos} -1 from)
    string(REGEX MATCH "^${predicate} ([^ \t\n;]+)" ignored "${from}")
    set(number "${CMAKE_MATCH_1}")
    if(NOT number MATCHES "^-?[0-9]+$")
        message(FATAL_ERROR "fix-lv2-scale-points: ${predicate} '${number}' is not an integer in ${TTL}")
    endif()
    set(${out} "${number}" PARENT_SCOPE)
endfunction()

set(result "")
set(rest "${content}")
set(fixedParameters 0)

while(TRUE)
    string(FIND "${rest}" "lv2:scalePoint" start)
    if(start EQUAL -1)
        string(APPEND result "${rest}")
        break()
    endif()

    # Everything before the list belongs to this parameter's statement (and earlier ones).
    string(SUBSTRING "${rest}" 0 ${start} head)
    string(SUBSTRING "${rest}" ${start} -1 tail)
    _last_integer("${head}" "lv2:minimum" minimum)
    _last_integer("${head}" "lv2:maximum" maximum)

    # The list ends with the statement: "] .".
    string(FIND "${tail}" "] ." listEnd)
    if(listEnd EQUAL -1)
        message(FATAL_ERROR "fix-lv2-scale-points: unterminated scale point list in ${TTL}")
    endif()
    math(EXPR listLength "${listEnd} + 3")
    string(SUBSTRING "${tail}" 0 ${listLength} list)
    string(SUBSTRING "${tail}" ${listLength} -1 rest)

    # Rewrite each "rdf:value <x> ;" in order.
    set(fixedList "")
    set(index 0)
    while(TRUE)
        string(FIND "${list}" "rdf:value " valuePos)
        if(valuePos EQUAL -1)
            string(APPEND fixedList "${list}")
            break()
        endif()
        math(EXPR afterKeyword "${valuePos} + 10")
        string(SUBSTRING "${list}" 0 ${afterKeyword} before)
        string(SUBSTRING "${list}" ${afterKeyword} -1 list)
        string(FIND "${list}" " " valueEnd)
        string(SUBSTRING "${list}" ${valueEnd} -1 list)
        math(EXPR value "${minimum} + ${index}")
        string(APPEND fixedList "${before}${value}")
        math(EXPR index "${index} + 1")
    endwhile()

    math(EXPR expectedPoints "${maximum} - ${minimum} + 1")
    if(NOT index EQUAL expectedPoints)
        message(FATAL_ERROR "fix-lv2-scale-points: ${index} scale points for the range ${minimum}..${maximum} in ${TTL}")
    endif()

    string(APPEND result "${head}${fixedList}")
    math(EXPR fixedParameters "${fixedParameters} + 1")
endwhile()

if(NOT result STREQUAL content)
    file(WRITE "${TTL}" "${result}")
endif()
message(STATUS "fix-lv2-scale-points: ${fixedParameters} discrete parameters in ${TTL}")
