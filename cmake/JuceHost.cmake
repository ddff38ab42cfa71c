# JUCE with its VST3 and LV2 plug-in hosting switched on, compiled once into a static library for
# the programs that load the built bundles as a DAW would (the format tests, the side-by-side
# benchmark). It is a separate copy of JUCE from the one in the plug-in's shared code, which is
# built without hosting. Only built when a program that links it is.
#
# Consumers link talvo::juce_host, which carries the library and the JUCE definitions and include
# folders it was compiled with (the module sources themselves stay inside the library).

add_library(talvo_juce_host_modules STATIC EXCLUDE_FROM_ALL)
target_link_libraries(talvo_juce_host_modules PRIVATE
    juce::juce_audio_processors juce::juce_gui_extra juce::juce_recommended_config_flags)
# Debian's JUCE graphics module links the system's image libraries rather than bundled copies.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(talvo_juce_host_modules PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
endif()
target_compile_definitions(talvo_juce_host_modules PUBLIC
    JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1
    # JUCE's LV2 host names the parameters it hosts by their URIs, longer than the IDs its
    # Debug-build check for AAX plug-ins allows; there is no AAX here.
    JUCE_DISABLE_CAUTIOUS_PARAMETER_ID_CHECKING=1
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_MODAL_LOOPS_PERMITTED=1)

add_library(talvo_juce_host INTERFACE)
add_library(talvo::juce_host ALIAS talvo_juce_host)
target_link_libraries(talvo_juce_host INTERFACE talvo_juce_host_modules juce::juce_recommended_config_flags)
target_include_directories(talvo_juce_host INTERFACE
    $<TARGET_PROPERTY:talvo_juce_host_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions(talvo_juce_host INTERFACE
    $<TARGET_PROPERTY:talvo_juce_host_modules,COMPILE_DEFINITIONS>)
target_compile_features(talvo_juce_host INTERFACE cxx_std_17)
