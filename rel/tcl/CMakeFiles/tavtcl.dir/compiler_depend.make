# Empty compiler generated dependencies file for tavtcl.
# This may be replaced when dependencies are built.
