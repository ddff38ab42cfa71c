# The state fuzzer's bounded run, as a test: a fixed seed and number of inputs, the same on every
# machine. The run must execute every one of the inputs (a time cap that cut it short would make
# it explore less on a busy machine), and the number executed is reported.
#   cmake -DFUZZER=... -DCORPUS=... -DDICT=... -DRUNS=... -DSEED=... -P BoundedRun.cmake
file(REMOVE_RECURSE fuzz-scratch)
file(MAKE_DIRECTORY fuzz-scratch)

# -use_cmp=0: mutations do not draw on values the program compared, which include addresses.
# -detect_leaks=0: libFuzzer does not run an input a second time when more blocks were allocated
# than freed while it ran. Those counts take in every thread (JUCE's among them), so the extra
# runs came and went from one run to the next and the same seed explored different inputs.
# Leaks are still found: LeakSanitizer checks the whole run at its end (ASAN_OPTIONS).
execute_process(
    COMMAND "${FUZZER}" -seed=${SEED} -runs=${RUNS} -use_cmp=0 -detect_leaks=0 -max_total_time=0 -timeout=20
            -rss_limit_mb=4096 -max_len=65536 -dict=${DICT} -print_final_stats=1 fuzz-scratch "${CORPUS}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

string(REGEX MATCH "stat::number_of_executed_units: *([0-9]+)" executedLine "${output}")
set(executed "${CMAKE_MATCH_1}")
string(REGEX MATCH "stat::new_units_added: *([0-9]+)" newLine "${output}")
set(added "${CMAKE_MATCH_1}")

if(NOT result EQUAL 0)
    string(LENGTH "${output}" length)
    math(EXPR from "${length} - 6000")
    if(from LESS 0)
        set(from 0)
    endif()
    string(SUBSTRING "${output}" ${from} -1 tail)
    message(FATAL_ERROR "state fuzzer failed (exit ${result}) after ${executed} inputs:\n${tail}")
endif()
if(NOT executed STREQUAL "${RUNS}")
    message(FATAL_ERROR "state fuzzer executed ${executed} inputs, not ${RUNS}")
endif()
message(STATUS "state fuzzer: seed ${SEED}, ${executed} inputs executed, ${added} new corpus inputs")
