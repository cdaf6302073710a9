# Empty compiler generated dependencies file for lpbind.
# This may be replaced when dependencies are built.
