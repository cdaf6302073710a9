# Empty dependencies file for foundation_bench.
# This may be replaced when dependencies are built.
