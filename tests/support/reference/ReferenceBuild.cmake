# talvo_use_reference_saturation(TARGET): makes TARGET a reference build of the processor. The
# saturation step and the pipeline that holds it are compiled into TARGET from the plug-in's own
# sources, but with this folder's dsp/PolyphaseOversampler.h and dsp/Waveshaper.h found first:
# juce::dsp::Oversampling and std::tanh sample by sample, the scalar code the vectorised
# oversampler and shaper are held to. The rest of the plug-in comes from its library as built;
# the linker takes the two units from TARGET's own objects, so the library's vectorised ones are
# never linked in. The programs hold the filters to the baseline instruction set, where they
# compute as the plain channel-by-channel loop does. The plug-in itself carries nothing for this.
function(talvo_use_reference_saturation target)
    target_sources(${target} PRIVATE
        "${PROJECT_SOURCE_DIR}/src/dsp/SaturationStep.cpp"
        "${PROJECT_SOURCE_DIR}/src/dsp/DspPipeline.cpp")
    target_include_directories(${target} BEFORE PRIVATE
        "${PROJECT_SOURCE_DIR}/tests/support/reference" "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${target} PRIVATE talvo::shared)
endfunction()
