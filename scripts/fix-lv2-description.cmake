# Corrects what JUCE 7's LV2 helper gets wrong in an LV2 plug-in description (dsp.ttl).
#
#   cmake -DTTL=/path/to/Halvane.lv2/dsp.ttl -P scripts/fix-lv2-description.cmake
#
# The maintainer's e-mail: with no company e-mail configured the helper writes "foaf:mbox <>", an
# empty address that lv2info shows as the author's e-mail. The line is dropped.
#
# Scale points:
# JUCE 7's LV2 wrapper publishes a choice parameter with its plain range (lv2:minimum 0,
# lv2:maximum 2 for three choices) but writes its scale points with normalised values (0, 0.5, 1),
# so hosts put the labels on the wrong values ("x4" at 1, nothing at 2). Every parameter with scale
# points is a choice or a bool, whose plain values are the integers from the minimum up: the k-th
# scale point gets the value minimum + k. Running it again changes nothing, and a description that
# is already right stays as it is.
#
# A description it does not understand is left unchanged with a warning (the LV2 description test
# then reports what is wrong). Written in CMake so that the build needs nothing beyond CMake itself.
cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "fix-lv2-description: TTL must name an existing dsp.ttl (got '${TTL}')")
endif()

file(READ "${TTL}" content)

# The empty e-mail first, on its own, so that it is dropped even where the scale points are not
# understood below.
string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\r?\n" "" withoutEmptyMbox "${content}")
if(NOT withoutEmptyMbox STREQUAL content)
    set(content "${withoutEmptyMbox}")
    file(WRITE "${TTL}" "${content}")
endif()

# Gives up: leaves the file as it is.
macro(_leave_unchanged reason)
    message(WARNING "fix-lv2-description: ${reason} in ${TTL}; left unchanged")
    return()
endmacro()

# The integer object of the last "<predicate> <number>" in text ("2" or "2.0"), or "" if none.
function(_last_integer text predicate out)
    set(${out} "" PARENT_SCOPE)
    string(FIND "${text}" "${predicate} " pos REVERSE)
    if(pos EQUAL -1)
        return()
    endif()
    string(SUBSTRING "${text}" ${pos} -1 from)
    string(REGEX MATCH "^${predicate} (-?[0-9]+)(\\.0*)?[ \t\n;]" ignored "${from}")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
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
    if(minimum STREQUAL "" OR maximum STREQUAL "")
        _leave_unchanged("no integer lv2:minimum/lv2:maximum before a scale point list")
    endif()

    # The list ends with the statement: "] .".
    string(FIND "${tail}" "] ." listEnd)
    if(listEnd EQUAL -1)
        _leave_unchanged("unterminated scale point list")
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
        _leave_unchanged("${index} scale points for the range ${minimum}..${maximum}")
    endif()

    string(APPEND result "${head}${fixedList}")
    math(EXPR fixedParameters "${fixedParameters} + 1")
endwhile()

if(NOT result STREQUAL content)
    file(WRITE "${TTL}" "${result}")
endif()
message(STATUS "fix-lv2-description: ${fixedParameters} discrete parameters in ${TTL}")
