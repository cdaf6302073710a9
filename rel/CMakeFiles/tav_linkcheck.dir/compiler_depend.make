# Empty compiler generated dependencies file for tav_linkcheck.
# This may be replaced when dependencies are built.
