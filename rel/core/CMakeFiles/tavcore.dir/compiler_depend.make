# Empty compiler generated dependencies file for tavcore.
# This may be replaced when dependencies are built.
