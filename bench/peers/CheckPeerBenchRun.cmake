# Runs talvo_peer_bench briefly on TALVO alone and checks what it prints: the machine and date, a
# row for each format in each setting with a positive time, real-time factor and an audible output
# level, the ratio of gliding to fully engaged for each format, and a short count of instances per
# core (48 kHz, 64-sample blocks, 0.05 s of audio per run): a positive count for each setting on a
# stereo and a mono track, with audio coming out of the chain and no element falling silent. No
# speed is checked.
#   cmake -DPROGRAM=<talvo_peer_bench> -P CheckPeerBenchRun.cmake

execute_process(COMMAND "${PROGRAM}" --talvo-only --seconds 0.2 --rounds 2
                        --instances-seconds 0.05 --instances-at 48000/64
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
    if(NOT out MATCHES "\\| gliding / fully engaged +\\| ${format} +\\| ${number} +\\| <= 1\\.25 +\\| (PASS|MISS) +\\|")
        message(FATAL_ERROR "no ratio of gliding to fully engaged for ${format}")
    endif()
endforeach()

# Instances per core: the table's row and the search's row for each setting and track width. An
# unsettled count is marked " *"; the other plug-ins are left out.
foreach(setting IN ITEMS "fully engaged" "defaults")
    foreach(width IN ITEMS stereo mono)
        set(row "\\| ${setting} +\\| ${width} +\\| 48000 +\\| 64 +\\| ([0-9]+)( \\*)? +\\| missing +\\| missing +\\|")
        if(NOT out MATCHES "${row}")
            message(FATAL_ERROR "no instances-per-core row for TALVO ${setting} (${width})")
        endif()
        set(count "${CMAKE_MATCH_1}")
        if(NOT count GREATER 0)
            message(FATAL_ERROR "TALVO ${setting} (${width}): ${count} instances per core")
        endif()
        set(search "\\| TALVO ${setting} +\\| ${width} +\\| 48000 +\\| 64 +\\| [0-9]+ +\\| ${count}( \\*)? +\\| ${number} +\\| ${number} +\\| [^|\n]+\\| ${signed} dBFS +\\| ([0-9]+) +\\|")
        if(NOT out MATCHES "${search}")
            message(FATAL_ERROR "no search row for TALVO ${setting} (${width}) with its numbers")
        endif()
        set(worst "${CMAKE_MATCH_2}")
        set(level "${CMAKE_MATCH_4}")
        set(dropouts "${CMAKE_MATCH_5}")
        if(NOT worst GREATER 0)
            message(FATAL_ERROR "TALVO ${setting} (${width}): worst block ${worst} % at ${count} instances")
        endif()
        if(level LESS -40 OR level GREATER 20 OR NOT dropouts EQUAL 0)
            message(FATAL_ERROR "TALVO ${setting} (${width}): ${count} instances in series put out ${level} dBFS with ${dropouts} dropouts")
        endif()
    endforeach()
endforeach()
