# Runs talvo_peer_bench briefly on TALVO alone and checks what it prints: the machine and date, a
# row for each format in each setting with a positive time, real-time factor and an audible output
# level, and the ratio of gliding to fully engaged for each format. No speed is checked.
#   cmake -DPROGRAM=<talvo_peer_bench> -P CheckPeerBenchRun.cmake

execute_process(COMMAND "${PROGRAM}" --talvo-only --seconds 0.2 --rounds 2
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "talvo_peer_bench exited with ${rc}")
endif()

foreach(line IN ITEMS "Machine: [^\n(]*[A-Za-z][^\n]*\n" "Date: 20[0-9][0-9]-[0-9][0-9]-[0-9][0-9] ")
    if(NOT out MATCHES "${line}")
        message(FATAL_ERROR "no line matching '${line}'")
    endif()
endforeach()

set(number "([0-9]+\\.[0-9]+)")
set(signed "(-?[0-9]+\\.[0-9]+)")
foreach(format IN ITEMS VST3 LV2)
    foreach(setting IN ITEMS "defaults" "fully engaged" "gliding")
        set(row "\\| TALVO ${setting} +\\| ${format} +\\| ${number} +\\| [^|\n]+\\| ${number} +\\| ${signed} dBFS +\\|")
        if(NOT out MATCHES "${row}")
            message(FATAL_ERROR "no table row for TALVO ${setting} (${format}) with its numbers")
        endif()
        set(ns "${CMAKE_MATCH_1}")
        set(realTime "${CMAKE_MATCH_2}")
        set(level "${CMAKE_MATCH_3}")
        if(NOT ns GREATER 0 OR NOT realTime GREATER 0)
            message(FATAL_ERROR "TALVO ${setting} (${format}): ${ns} ns per frame, ${realTime} x real time")
        endif()
        # White noise at -10.8 dBFS goes in; silence or a blow-up coming out means the plug-in did not run.
        if(level LESS -40 OR level GREATER 20)
            message(FATAL_ERROR "TALVO ${setting} (${format}): output at ${level} dBFS")
        endif()
    endforeach()
    if(NOT out MATCHES "\\| gliding / fully engaged +\\| ${format} +\\| ${number} +\\| <= 1\\.30 +\\| (PASS|MISS) +\\|")
        message(FATAL_ERROR "no ratio of gliding to fully engaged for ${format}")
    endif()
endforeach()
