file(REMOVE_RECURSE
  "../lib/lpbind1.0/liblpbind.pdb"
  "../lib/lpbind1.0/liblpbind.so"
  "CMakeFiles/lpbind.dir/convert.cpp.o"
  "CMakeFiles/lpbind.dir/convert.cpp.o.d"
  "CMakeFiles/lpbind.dir/handles.cpp.o"
  "CMakeFiles/lpbind.dir/handles.cpp.o.d"
  "CMakeFiles/lpbind.dir/init.cpp.o"
  "CMakeFiles/lpbind.dir/init.cpp.o.d"
  "CMakeFiles/lpbind.dir/iocp.cpp.o"
  "CMakeFiles/lpbind.dir/iocp.cpp.o.d"
  "CMakeFiles/lpbind.dir/probcmds.cpp.o"
  "CMakeFiles/lpbind.dir/probcmds.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lpbind.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
