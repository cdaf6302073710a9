# CMake generated Testfile for 
# Source directory: /work/wt/downs
# Build directory: /work/wt/downs/rel
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("core")
subdirs("tcl")
subdirs("shells")
subdirs("lpbind")
subdirs("tests")
subdirs("bench")
