# Empty compiler generated dependencies file for tavcon.
# This may be replaced when dependencies are built.
