CMakeFiles/talvo.dir/src/dsp/BiquadSet.cpp.o: \
 /project/src/dsp/BiquadSet.cpp /usr/include/stdc-predef.h \
 /project/src/dsp/BiquadSet.h /project/src/plugin/ParameterIds.h \
 /project/src/ui/panels/EditorLayout.h /usr/include/c++/12/cmath
