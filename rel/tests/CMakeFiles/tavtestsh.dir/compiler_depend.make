# Empty compiler generated dependencies file for tavtestsh.
# This may be replaced when dependencies are built.
