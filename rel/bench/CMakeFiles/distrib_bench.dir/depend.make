# Empty dependencies file for distrib_bench.
# This may be replaced when dependencies are built.
