# Empty dependencies file for calendar_bench.
# This may be replaced when dependencies are built.
