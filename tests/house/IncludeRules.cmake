# What the product's own folders may reach through their includes, checked on the compiler's own
# dependency files (-MD: one <object>.d beside each object, listing every header the source
# pulled in, through other headers too):
#   - dsp/ and metering/ never reach ui/: the sound is made and measured without the face;
#   - ui/ never reaches dsp/: the face works on the parameters and the monitors, never on the
#     steps that make the sound.
# plugin/ holds both ends (the processor makes the editor) and may reach either.
#
#   cmake -DOBJECT_DIR=<the talvo target's object folder> -DSOURCE_DIR=<the src folder>
#         -P IncludeRules.cmake
# Fails, naming each source and the header it should not reach, or when there are no
# dependency files to read.

cmake_minimum_required(VERSION 3.22)

foreach(_var OBJECT_DIR SOURCE_DIR)
    if(NOT ${_var})
        message(FATAL_ERROR "IncludeRules.cmake needs -D${_var}=...")
    endif()
endforeach()

set(_forbidden "dsp>ui" "metering>ui" "ui>dsp")

file(GLOB_RECURSE _depfiles LIST_DIRECTORIES false "${OBJECT_DIR}/*.o.d")
set(_checked "")
set(_violations "")
foreach(_depfile IN LISTS _depfiles)
    file(RELATIVE_PATH _object "${OBJECT_DIR}" "${_depfile}")
    # The object of src/<folder>/... (other objects of the target are JUCE's and generated code).
    if(NOT _object MATCHES "^src/([A-Za-z0-9_]+)/")
        continue()
    endif()
    set(_from "${CMAKE_MATCH_1}")
    list(APPEND _checked "${_from}")

    file(READ "${_depfile}" _deps)
    string(REGEX MATCHALL "${SOURCE_DIR}/[A-Za-z0-9_]+/[^ \t\r\n\\\\]+" _reached "${_deps}")
    list(REMOVE_DUPLICATES _reached)
    foreach(_header IN LISTS _reached)
        file(RELATIVE_PATH _inside "${SOURCE_DIR}" "${_header}")
        string(REGEX MATCH "^[A-Za-z0-9_]+" _to "${_inside}")
        if("${_from}>${_to}" IN_LIST _forbidden)
            string(REGEX REPLACE "\\.o\\.d$" "" _source "${_object}")
            string(APPEND _violations "  ${_source} reaches ${_inside}\n")
        endif()
    endforeach()
endforeach()

list(REMOVE_DUPLICATES _checked)
foreach(_folder dsp ui)
    if(NOT _folder IN_LIST _checked)
        message(FATAL_ERROR "no dependency files of src/${_folder}/ under ${OBJECT_DIR}: build the target first "
                            "(with a generator that keeps the compiler's .d files, such as Unix Makefiles)")
    endif()
endforeach()

if(_violations)
    message(FATAL_ERROR "includes across the folders' boundaries (dsp/ and metering/ never reach ui/, ui/ never "
                        "reaches dsp/):\n${_violations}")
endif()
list(JOIN _checked ", " _list)
message(STATUS "include rules hold for the objects of ${_list}")
