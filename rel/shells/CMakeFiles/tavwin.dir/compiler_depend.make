# Empty compiler generated dependencies file for tavwin.
# This may be replaced when dependencies are built.
