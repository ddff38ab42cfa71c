# The plug-in's shared code: one static library with all of TALVO's code and the JUCE modules
# it uses. The plug-in formats, the tests, the benchmarks and the tools all link it through
# talvo::shared, which also carries the JUCE definitions and include folders.

# Built and tested here: Linux (VST3, LV2, Standalone). Prepared from JUCE's documented CMake API
# but not built here: macOS adds the Audio Unit (its factory is TALVOAUFactory, from
# AU_EXPORT_PREFIX), Windows builds VST3 and Standalone.
if(APPLE)
    set(TALVO_PLUGIN_FORMATS AU VST3 LV2 Standalone)
elseif(WIN32)
    set(TALVO_PLUGIN_FORMATS VST3 Standalone)
else()
    set(TALVO_PLUGIN_FORMATS VST3 LV2 Standalone)
endif()
set(TALVO_LV2_URI "urn:talvo-audio:talvo")

# The plug-in's identity and kind, as hosts see them (the test-only faulty build in
# tests/hostcheck takes the same).
set(TALVO_PLUGIN_PROPERTIES
    PRODUCT_NAME "TALVO"
    COMPANY_NAME "Talvo Audio"
    BUNDLE_ID "invalid.talvo.plugin"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Tlvo
    PLUGIN_CODE Tlv1
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx EQ
    LV2URI "${TALVO_LV2_URI}"
    AU_EXPORT_PREFIX TALVOAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    HARDENED_RUNTIME_ENABLED FALSE)
juce_add_plugin(talvo ${TALVO_PLUGIN_PROPERTIES} FORMATS ${TALVO_PLUGIN_FORMATS})

file(GLOB_RECURSE TALVO_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.h")
# Kernels for a newer x86 instruction set: their files end in the set's name and are compiled
# for it alone; the code calls them only after asking the processor.
file(GLOB TALVO_AVX2_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/dsp/*Avx2.cpp")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(TALVO_X86_64 ON)
else()
    set(TALVO_X86_64 OFF)
    list(REMOVE_ITEM TALVO_SOURCES ${TALVO_AVX2_SOURCES})
endif()

# Our own code is held to strict warnings; JUCE's sources keep their own settings.
set(TALVO_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wunused -Woverloaded-virtual
    -Wcast-align -Wnull-dereference -Wformat=2)
# The signal processing is compiled without fused multiply-adds, even where a build asks for a
# newer processor: its vector code and the scalar references compute the same operations in the
# same order and give the same samples, and a block's samples come out the same whether a vector
# loop or its scalar remainder computes them (the output does not depend on the host's block size).
file(GLOB TALVO_EXACT_ARITHMETIC_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/dsp/*.cpp")

# plugin/ProjectInfo.h carries project()'s name and version into the code.
configure_file("${PROJECT_SOURCE_DIR}/src/plugin/ProjectInfo.h.in"
    "${PROJECT_BINARY_DIR}/generated/include/plugin/ProjectInfo.h" @ONLY)

# Vector registers and maths: xsimd (Debian's libxsimd-dev, headers only). Its CMake package
# would also link xtl, which the headers need only for xtl's complex numbers; the folder is enough.
find_path(TALVO_XSIMD_INCLUDE_DIR xsimd/xsimd.hpp REQUIRED)

# Debian's JUCE modules leave out the FLAC and Ogg Vorbis codecs that JUCE bundles and use the
# system's libraries instead; a JUCE source checkout brings its own.
if(NOT TALVO_JUCE_SOURCE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TALVO_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
endif()

# The Standalone offers JACK beside ALSA on Linux. JUCE opens libjack.so.0 only when the audio
# settings scan for JACK devices, so the build needs JACK's headers alone (Debian's
# libjack-jackd2-dev) and the application still starts, with ALSA only, where no JACK library is
# installed. Only the Standalone opens audio devices; the plug-in formats carry the code unused.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_path(TALVO_JACK_INCLUDE_DIR jack/jack.h)
    if(NOT TALVO_JACK_INCLUDE_DIR)
        message(FATAL_ERROR "JACK's headers (jack/jack.h) not found: install Debian's libjack-jackd2-dev "
                            "(scripts/setup.sh does)")
    endif()
endif()

# Saved states are read with expat (Debian's libexpat1-dev). It is linked in statically, so a host
# needs no libexpat of its own, and its symbols stay inside each plug-in module, so a host's own
# libexpat (a different version, say) cannot stand in for ours or be replaced by it.
find_path(TALVO_EXPAT_INCLUDE_DIR expat.h REQUIRED)
find_library(TALVO_EXPAT_LIBRARY NAMES libexpat.a expat libexpatMD REQUIRED)

# talvo_configure_plugin_code(TARGET SOURCE...): gives a plug-in's shared code (made by
# juce_add_plugin) our sources with their compile options, the libraries, the definitions and the
# embedded pictures. The source options are set in the calling folder's scope.
function(talvo_configure_plugin_code target)
    set(sources ${ARGN})
    target_sources(${target} PRIVATE ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "${TALVO_WARNING_FLAGS}")
    if(NOT MSVC)
        set_property(SOURCE ${TALVO_EXACT_ARITHMETIC_SOURCES} APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
    endif()
    # Always optimised: unoptimised, the compiler would also emit its own AVX2 copies of small inline
    # helpers shared with the rest of the code (xsimd's constants, std::numeric_limits), and the linker
    # could keep those copies for every caller. tests/dsp/CheckAvx2ObjectSymbols.cmake checks the object.
    if(TALVO_X86_64)
        set_property(SOURCE ${TALVO_AVX2_SOURCES} APPEND PROPERTY COMPILE_OPTIONS
            "$<$<CXX_COMPILER_ID:MSVC>:/arch:AVX2>" "$<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-mavx2;-mfma>"
            "$<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-O3>")
    endif()
    target_include_directories(${target} PUBLIC "${TALVO_XSIMD_INCLUDE_DIR}")

    target_compile_definitions(${target} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JucePlugin_LV2URI="${TALVO_LV2_URI}")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_compile_definitions(${target} PUBLIC JUCE_JACK=1)
    endif()
    target_include_directories(${target} PUBLIC "${PROJECT_BINARY_DIR}/generated/include")

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_audio_processors
            juce::juce_dsp
            juce::juce_gui_extra
            juce::juce_recommended_config_flags)
    if(NOT TALVO_JUCE_SOURCE)
        target_link_libraries(${target} PUBLIC PkgConfig::TALVO_AUDIO_CODECS)
    endif()

    # JUCE's LV2 helper writes the bundle's Turtle files after the LV2 module is linked; this step
    # runs right after it and corrects what does not validate (see the script).
    if(TARGET ${target}_LV2)
        add_custom_command(TARGET ${target}_LV2 POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DBUNDLE_DIR=$<TARGET_FILE_DIR:${target}_LV2>" "-DPLUGIN_URI=${TALVO_LV2_URI}"
                    -P "${PROJECT_SOURCE_DIR}/cmake/CorrectLv2Metadata.cmake"
            VERBATIM)
    endif()

    target_include_directories(${target} PRIVATE "${TALVO_EXPAT_INCLUDE_DIR}")
    target_link_libraries(${target} PRIVATE "${TALVO_EXPAT_LIBRARY}")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${target} INTERFACE "LINKER:--exclude-libs,libexpat.a")
    endif()

    # The editor's pictures, compiled in as BinaryData: the standard set from resources/ (drawn by
    # tools/artwork and committed), and the fine set for screens with more pixels to the face's
    # pixel, drawn by the same tool at build time. Code includes "BinaryData.h"; the order is the
    # resources' fixed order, temp_binary_data_0 to _25. They make a library of their own, which
    # the plug-in formats and every other consumer link after the shared code: the artwork tool
    # links the shared code and must not depend on the pictures it draws.
    set(_pictures ${target}_pictures)
    add_library(${_pictures} STATIC)
    set_target_properties(${_pictures} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set(_names backgroundImage bell2kHzKnobStrip hiShelfKnobStrip lowShelfKnobStrip bell500HzKnobStrip
        analogSwitchOnImage analogSwitchOffImage colorAmountKnobStrip outputGainKnobStrip tiltKnobStrip
        infoButtonOverImage infoButtonImage infoLogoImage)
    set(_resources "")
    foreach(_name IN LISTS _names)
        list(APPEND _resources ${_name} "resources/${_name}.png")
    endforeach()
    foreach(_name IN LISTS _names)
        list(APPEND _resources ${_name}2x "${TALVO_FINE_PICTURES_DIR}/${_name}.png")
    endforeach()
    set(_outputDir "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/BinaryData")
    talvo_embed_resources(${_pictures} NAMESPACE BinaryData OUTPUT_DIR "${_outputDir}" RESOURCES ${_resources})
    add_dependencies(${_pictures} talvo_fine_pictures)
    target_include_directories(${target} PUBLIC "${_outputDir}")
    foreach(_format IN ITEMS VST3 LV2 AU Standalone)
        if(TARGET ${target}_${_format})
            target_link_libraries(${target}_${_format} PRIVATE ${_pictures})
        endif()
    endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

# The fine pictures, drawn at build time by the artwork tool (tools/artwork) with the DejaVu fonts.
# The tool is not under test here: a sanitizer build's reports on it would only stop the build.
set(TALVO_FINE_PICTURES_DIR "${PROJECT_BINARY_DIR}/generated/fine-pictures")
set(_finePictures "")
foreach(_name IN ITEMS backgroundImage bell2kHzKnobStrip hiShelfKnobStrip lowShelfKnobStrip bell500HzKnobStrip
                       analogSwitchOnImage analogSwitchOffImage colorAmountKnobStrip outputGainKnobStrip tiltKnobStrip
                       infoButtonOverImage infoButtonImage infoLogoImage)
    list(APPEND _finePictures "${TALVO_FINE_PICTURES_DIR}/${_name}.png")
endforeach()
add_custom_command(
    OUTPUT ${_finePictures}
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
            UBSAN_OPTIONS=halt_on_error=0 "$<TARGET_FILE:talvo_artwork>" --fine "${TALVO_FINE_PICTURES_DIR}"
    DEPENDS talvo_artwork
    COMMENT "Drawing the fine set of the editor's pictures"
    VERBATIM)
add_custom_target(talvo_fine_pictures DEPENDS ${_finePictures})

talvo_configure_plugin_code(talvo ${TALVO_SOURCES})

# What the shipped modules leave unused (tests/house/ShippedCode.cmake), in a Debug build with
# GNU tools: unoptimised, every function a module uses is called, not inlined, so one that is
# dropped is one that nothing calls. Our sources put every function in a section of its own,
# inline ones included (which the compiler otherwise emits only where they are used), and the
# shipped modules are linked with --gc-sections, the linker's list of what it dropped kept in
# unused-sections/. The AVX2 kernels stay as they are: their object must define nothing but their
# own code (tests/dsp/CheckAvx2ObjectSymbols.cmake).
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TALVO_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(TALVO_LIST_UNUSED_CODE ON)
    set(_ownCode ${TALVO_SOURCES})
    list(FILTER _ownCode INCLUDE REGEX "\\.cpp$")
    list(REMOVE_ITEM _ownCode ${TALVO_AVX2_SOURCES})
    set_property(SOURCE ${_ownCode} APPEND PROPERTY COMPILE_OPTIONS -ffunction-sections -fkeep-inline-functions)
else()
    set(TALVO_LIST_UNUSED_CODE OFF)
endif()

# talvo_list_unused_sections(TARGET NAME): links TARGET with --gc-sections and keeps the list of
# dropped sections in unused-sections/NAME.txt (when TALVO_LIST_UNUSED_CODE).
function(talvo_list_unused_sections target name)
    if(TALVO_LIST_UNUSED_CODE AND TARGET ${target})
        target_link_options(${target} PRIVATE -Wl,--gc-sections -Wl,--print-gc-sections)
        set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
            "${PROJECT_SOURCE_DIR}/cmake/list-unused-sections.sh;${PROJECT_BINARY_DIR}/unused-sections/${name}.txt")
        file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/unused-sections")
        set_property(GLOBAL APPEND PROPERTY TALVO_UNUSED_SECTION_REPORTS "${PROJECT_BINARY_DIR}/unused-sections/${name}.txt")
    endif()
endfunction()
# The plug-in modules (the Standalone is the same processor and editor in JUCE's application,
# and the Debug build does not make it).
foreach(_format IN ITEMS VST3 LV2)
    talvo_list_unused_sections(talvo_${_format} ${_format})
endforeach()

# Consumers other than the plug-in wrappers (tests, benchmarks, tools).
add_library(talvo_shared INTERFACE)
add_library(talvo::shared ALIAS talvo_shared)
target_link_libraries(talvo_shared INTERFACE talvo talvo_pictures)
target_include_directories(talvo_shared INTERFACE $<TARGET_PROPERTY:talvo,INCLUDE_DIRECTORIES>)
target_compile_definitions(talvo_shared INTERFACE $<TARGET_PROPERTY:talvo,COMPILE_DEFINITIONS>)

# In sanitizer builds the plug-in modules are not built: their sanitizer runtime would have to
# come from the host that loads them. The sanitizers run over the processor in-process instead.
if(TALVO_SANITIZE)
    foreach(_format IN ITEMS VST3 LV2 AU)
        if(TARGET talvo_${_format})
            set_target_properties(talvo_${_format} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif()
    endforeach()
endif()
