CMakeFiles/talvo.dir/src/ui/Editor.cpp.o: /project/src/ui/Editor.cpp \
 /project/src/ui/Editor.h /project/src/plugin/AppState.h \
 /project/src/metering/ValueARMonitor.h
