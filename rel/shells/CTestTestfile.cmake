# CMake generated Testfile for 
# Source directory: /work/wt/downs/shells
# Build directory: /work/wt/downs/rel/shells
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/downs/rel/shells/tav_shell_tests[1]_include.cmake")
