# Runs one example through a shell and checks what it prints.
#   run.tcl SHELL EXAMPLE.tcl
# EXAMPLE.out beside the example is the expected standard output as a glob
# pattern (the draws of the examples are seeded from the clock). Exits 1 with
# both texts on a mismatch.
lassign $argv shell example
set outfile [file rootname $example].out
set f [open $outfile]
set expected [read -nonewline $f]
close $f
if {[catch {exec $shell $example 2>@stderr} actual opts]} {
    puts "$example: $shell failed: $actual"
    exit 1
}
if {![string match $expected $actual]} {
    puts "$example: output does not match [file tail $outfile]"
    puts "---- printed:\n$actual\n---- expected (glob):\n$expected"
    exit 1
}
puts "$example: ok"
