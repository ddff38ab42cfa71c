# Validates the built LV2 bundle's Turtle files against the LV2 vocabularies with lv2_validate
# (Debian's lv2-dev, which runs sord_validate from sordi). Fails on every error or warning except
# the ones listed below, each of which must match exactly. With PRESET_BUNDLE_DIR, the factory
# presets' bundle is read along with the plug-in's (its presets name the plug-in and its state key).
#
#   cmake -DLV2_VALIDATE=<lv2_validate> -DBUNDLE_DIR=<path to TALVO.lv2> -DPLUGIN_URI=<URI>
#         [-DPRESET_BUNDLE_DIR=<path to TALVO-presets.lv2>] -P ValidateLv2Bundle.cmake

cmake_minimum_required(VERSION 3.22)

if(NOT LV2_VALIDATE OR NOT EXISTS "${LV2_VALIDATE}")
    message(FATAL_ERROR "lv2_validate was not found when the build was configured: install the Debian "
                        "packages lv2-dev and sordi (scripts/setup.sh does) and configure again")
endif()

# Accepted: the analogue switch's parameter carries lv2:portProperty lv2:enumeration and
# lv2:toggled, which LV2 allows on ports only. Hosts read them on parameters all
# the same (JUCE's LV2 host shows the switch as "Off"/"On" because of them, and as a plain number
# without them), so they stay; see cmake/CorrectLv2Metadata.cmake.
set(core "http://lv2plug.in/ns/lv2core#")
set(accepted_problems
    "error: Subject not in domain <${core}Port> ${PLUGIN_URI}:analogEnabled ${core}portProperty ${core}enumeration"
    "error: Subject not in domain <${core}Port> ${PLUGIN_URI}:analogEnabled ${core}portProperty ${core}toggled")

file(GLOB ttl_files "${BUNDLE_DIR}/*.ttl")
list(LENGTH ttl_files num_files)
if(num_files LESS 3)
    message(FATAL_ERROR "expected manifest.ttl, dsp.ttl and ui.ttl in ${BUNDLE_DIR}, found: ${ttl_files}")
endif()
if(PRESET_BUNDLE_DIR)
    foreach(name IN ITEMS manifest.ttl presets.ttl)
        if(NOT EXISTS "${PRESET_BUNDLE_DIR}/${name}")
            message(FATAL_ERROR "${PRESET_BUNDLE_DIR}/${name} is missing")
        endif()
        list(APPEND ttl_files "${PRESET_BUNDLE_DIR}/${name}")
    endforeach()
    list(LENGTH ttl_files num_files)
endif()

execute_process(COMMAND "${LV2_VALIDATE}" ${ttl_files}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE report
    ERROR_VARIABLE problems_text)
message("${report}${problems_text}")

# sord_validate writes each problem as a line "error: ..." or "warning: ..." followed by the
# statement's subject, predicate and object on lines of their own; each becomes one line here.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${problems_text}")
string(REGEX REPLACE " ?(error|warning): " "\n\\1: " flat "${flat}")
string(REGEX MATCHALL "(error|warning): [^\n]*" problems "${flat}")

set(unexpected "")
set(num_accepted 0)
foreach(problem IN LISTS problems)
    string(STRIP "${problem}" problem)
    list(FIND accepted_problems "${problem}" index)
    if(index EQUAL -1)
        list(APPEND unexpected "${problem}")
    else()
        math(EXPR num_accepted "${num_accepted} + 1")
    endif()
endforeach()

# The validator's own count has to agree with what was read here, so that nothing slips through
# a change in its output format.
if(NOT report MATCHES "Found ([0-9]+) errors among")
    message(FATAL_ERROR "lv2_validate did not report its result (exit status ${status})")
endif()
set(num_errors "${CMAKE_MATCH_1}")
list(LENGTH problems num_problems)
string(REGEX MATCHALL "(^|\n)error: " error_lines "${flat}")
list(LENGTH error_lines num_error_lines)
if(NOT num_errors EQUAL num_error_lines)
    message(FATAL_ERROR "lv2_validate counted ${num_errors} errors, but ${num_error_lines} were read from its report")
endif()

if(unexpected)
    list(JOIN unexpected "\n" unexpected_text)
    message(FATAL_ERROR "lv2_validate found problems in ${BUNDLE_DIR}:\n${unexpected_text}")
endif()
if(NOT status EQUAL 0 AND num_problems EQUAL 0)
    message(FATAL_ERROR "lv2_validate failed (exit status ${status}) without naming a problem")
endif()
message(STATUS "${num_files} files checked: ${num_problems} problems, all of them accepted")
