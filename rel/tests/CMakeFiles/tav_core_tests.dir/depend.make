# Empty dependencies file for tav_core_tests.
# This may be replaced when dependencies are built.
