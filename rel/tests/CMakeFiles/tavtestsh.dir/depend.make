# Empty dependencies file for tavtestsh.
# This may be replaced when dependencies are built.
