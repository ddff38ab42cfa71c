# Corrects the Turtle files that JUCE's LV2 helper writes into the bundle, so that the bundle
# validates against the LV2 vocabularies (lv2_validate). Run as a script after the helper:
#
#   cmake -DBUNDLE_DIR=<path to TALVO.lv2> -DPLUGIN_URI=<the plug-in's LV2 URI> -P CorrectLv2Metadata.cmake
#
# Only statements that break LV2's vocabulary change, and only where hosts see the same plug-in
# afterwards. Every URI, parameter, port, preset and state key stays as the helper wrote it, and
# the binary is not touched, so hosts find the same plug-in and sessions saved with an earlier
# build restore as before. Each correction names the
# exact text it expects; if a newer JUCE writes something else, the build stops here rather than
# shipping files that nobody checked.

cmake_minimum_required(VERSION 3.22)

if(NOT BUNDLE_DIR OR NOT PLUGIN_URI)
    message(FATAL_ERROR "CorrectLv2Metadata.cmake needs BUNDLE_DIR and PLUGIN_URI")
endif()

# Replaces `before` by `after` in the text of `file_name`. Fine if the file is already corrected
# (the script may run twice); an error if neither text is there.
function(talvo_correct_ttl file_name what before after)
    set(path "${BUNDLE_DIR}/${file_name}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${path} is missing: JUCE's LV2 helper did not write it")
    endif()
    file(READ "${path}" text)

    string(FIND "${text}" "${before}" found_before)
    if(found_before EQUAL -1)
        string(FIND "${text}" "${after}" found_after)
        if(found_after EQUAL -1)
            message(FATAL_ERROR "${path}: cannot correct ${what}; the text written by JUCE's LV2 "
                                "helper is not what this script expects:\n${before}")
        endif()
        return()
    endif()

    string(REPLACE "${before}" "${after}" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

set(tab "\t")

# The plug-in carries doap:maintainer and doap:release, which describe a doap:Project.
talvo_correct_ttl(dsp.ttl "the type of the plug-in"
    "<${PLUGIN_URI}>\n${tab}ui:ui <${PLUGIN_URI}:UI> ;\n${tab}a lv2:Plugin ;\n"
    "<${PLUGIN_URI}>\n${tab}ui:ui <${PLUGIN_URI}:UI> ;\n${tab}a lv2:Plugin , doap:Project ;\n")

# Left as written: the analogue switch's parameter carries lv2:portProperty lv2:enumeration and
# lv2:toggled, which LV2 defines for ports only. Hosts read them on parameters
# anyway (JUCE's LV2 host shows the switch as "Off"/"On" because of them, as a plain number
# without them), so removing them would change what hosts show. The validation test accepts
# exactly these two statements (tests/formats/ValidateLv2Bundle.cmake).

# ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a
# feature. Each stays in the list where it belongs (noUserResize among the optional features,
# opts:interface among the extension data), so the UI still declares both.
talvo_correct_ttl(ui.ttl "the UI's extension data"
    "${tab}${tab}opts:interface ,\n${tab}${tab}ui:noUserResize ,\n${tab}${tab}ui:resize ;\n"
    "${tab}${tab}opts:interface ,\n${tab}${tab}ui:resize ;\n")
talvo_correct_ttl(ui.ttl "the UI's optional features"
    "${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:interface ,\n${tab}${tab}opts:options ;\n"
    "${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:options ;\n")

# The presets store the program number under a state key of the plug-in's own; the key is
# declared here, with a label and the type of its value.
talvo_correct_ttl(manifest.ttl "the declaration of the preset's state key"
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n"
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n<${PLUGIN_URI}:Program>\n${tab}a rdf:Property ;\n${tab}rdfs:label \"Program\" ;\n${tab}rdfs:comment \"The number of the plug-in's program that a preset selects.\" ;\n${tab}rdfs:range xsd:int .\n\n")
