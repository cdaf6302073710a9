# CMake generated Testfile for 
# Source directory: /work/wt/downs/bench
# Build directory: /work/wt/downs/rel/bench
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
