# Empty dependencies file for tavtcl.
# This may be replaced when dependencies are built.
