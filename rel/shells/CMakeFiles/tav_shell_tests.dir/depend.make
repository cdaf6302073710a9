# Empty dependencies file for tav_shell_tests.
# This may be replaced when dependencies are built.
