# Writes one embedded resource as C++ source (run with cmake -P by cmake/EmbedResources.cmake).
# In: INPUT (file to embed), OUTPUT (.cpp to write), NAME, INDEX, NAMESPACE.

foreach(_var INPUT OUTPUT NAME INDEX NAMESPACE)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "EmbedResourceFile.cmake needs -D${_var}=...")
    endif()
endforeach()

file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _hexLength)
math(EXPR _size "${_hexLength} / 2")

# 32 bytes a line, then every byte as 0xNN.
string(REGEX REPLACE "(................................................................)" "\\1\n" _hex "${_hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")

get_filename_component(_fileName "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${_fileName} by cmake/EmbedResourceFile.cmake: do not edit.\n"
    "#include \"${NAMESPACE}.h\"\n\n"
    "namespace ${NAMESPACE}\n{\n"
    "const unsigned char temp_binary_data_${INDEX}[] = {\n${_bytes}0x00 };\n\n"
    "const char* const ${NAME} = reinterpret_cast<const char*> (temp_binary_data_${INDEX});\n"
    "const int ${NAME}Size = ${_size};\n"
    "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
