# The kernels compiled for AVX2 and FMA (the files ending in Avx2) are the only objects compiled for
# those instruction sets, and the plug-in calls them only after asking the processor. If such an
# object also defined a global or weak copy of any function that other code uses (an inline
# helper, say), the linker could keep that copy for every caller, and a processor without AVX2
# would then stop on an unknown instruction. So every symbol such an object defines for others
# must be one of its entry points or an instance of a template for xsimd's AVX architectures or
# for SSE4.2 (which the kernels use for their 128-bit registers and nothing else instantiates);
# file-local symbols do not matter.
# Usage: cmake -DNM=nm -DOBJECTS=<the plug-in library's objects> -P CheckAvx2ObjectSymbols.cmake

# Each object, the pattern of its entry points and how many it must define, separated by #.
set(expected
    "WaveshaperKernelsAvx2#^WaveshaperKernels::shape(AtRest|Gliding)Avx2\\(#2"
    "OversamplerKernelsAvx2#^OversamplerKernels::loopsWithFma\\(#1"
    "BiquadKernelsAvx2#^BiquadKernels::runWithFma\\(#1")

foreach(entry IN LISTS expected)
    string(REPLACE "#" ";" fields "${entry}")
    list(GET fields 0 file)
    list(GET fields 1 entryPattern)
    list(GET fields 2 entryCount)

    set(object "")
    foreach(candidate IN LISTS OBJECTS)
        if(candidate MATCHES "${file}\\.cpp\\.o(bj)?$")
            set(object "${candidate}")
        endif()
    endforeach()
    if(object STREQUAL "" OR NOT EXISTS "${object}")
        message(FATAL_ERROR "the object of ${file}.cpp is not among the library's objects")
    endif()

    execute_process(COMMAND "${NM}" -C --defined-only "${object}"
        OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()

    string(REPLACE "\n" ";" lines "${listing}")
    set(entryPoints 0)
    set(offending "")
    foreach(line IN LISTS lines)
        # nm: value, type letter, name. Upper-case types (and u) are visible outside the object.
        if(NOT line MATCHES "^[0-9a-fA-F]* ([A-Zu]) (.*)$")
            continue()
        endif()
        set(name "${CMAKE_MATCH_2}")
        if(name MATCHES "${entryPattern}")
            math(EXPR entryPoints "${entryPoints} + 1")
        elseif(name MATCHES "xsimd::(avx|avx2|fma3<xsimd::avx2>|sse4_2)[,>]" OR name MATCHES "^DW\\.ref\\.__gxx_personality"
               OR name MATCHES "^typeinfo (name )?for ")
            # an instance for an AVX or the SSE4.2 architecture; or data that holds no instructions: the
            # exception-handling personality reference, and type descriptions (which the undefined-
            # behaviour sanitizer's checks of function calls add)
        else()
            list(APPEND offending "${name}")
        endif()
    endforeach()

    if(NOT entryPoints EQUAL entryCount)
        message(FATAL_ERROR "expected ${entryCount} entry points in ${object}, found ${entryPoints}:\n${listing}")
    endif()
    if(offending)
        list(JOIN offending "\n  " shown)
        message(FATAL_ERROR "${object} defines code that others could share, compiled for AVX2:\n  ${shown}")
    endif()
    message(STATUS "${object}: only its entry points and AVX and SSE4.2 instances")
endforeach()
