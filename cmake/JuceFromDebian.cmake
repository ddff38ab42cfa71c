# Brings in JUCE 8's CMake API and modules from the unpacked Debian packages (see
# scripts/setup.sh). JUCEConfig.cmake is not used: it points at prebuilt helper programs
# that need a newer C library than this system has. JUCE's manifest helpers for LV2 and VST3
# are built from the module sources instead.

set(JUCE_ROOT "$ENV{JUCE_ROOT}" CACHE PATH "Folder that holds the unpacked JUCE 8 packages")
if(NOT JUCE_ROOT OR NOT EXISTS "${JUCE_ROOT}/usr/share/juce/modules/juce_core")
    message(FATAL_ERROR "JUCE 8 not found at '${JUCE_ROOT}'. Run scripts/test.sh or scripts/run.sh, "
                        "which unpack it, or pass -DJUCE_ROOT=<folder>.")
endif()

file(GLOB _juce_cmake_dirs LIST_DIRECTORIES true "${JUCE_ROOT}/usr/lib/*/cmake/JUCE-8*")
list(SORT _juce_cmake_dirs)
list(GET _juce_cmake_dirs -1 JUCE_CMAKE_DIR)
if(NOT EXISTS "${JUCE_CMAKE_DIR}/JUCEUtils.cmake")
    message(FATAL_ERROR "JUCE's CMake API not found under ${JUCE_ROOT}/usr/lib/*/cmake/JUCE-8*")
endif()

set(JUCE_MODULES_DIR "${JUCE_ROOT}/usr/share/juce/modules" CACHE INTERNAL "")
include("${JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${JUCE_CMAKE_DIR}/JUCEUtils.cmake")

set(_talvo_juce_modules
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_audio_plugin_client juce_dsp)
foreach(_module IN LISTS _talvo_juce_modules)
    juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
endforeach()
