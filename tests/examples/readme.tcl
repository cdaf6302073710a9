# Every example of examples/ appears in the README exactly as in its file
# (indented by four spaces, as a code block).
#   readme.tcl README.md EXAMPLE.tcl ...
set argv [lassign $argv readmeFile]
set f [open $readmeFile]
set readme [read $f]
close $f
set failed 0
foreach example $argv {
    set f [open $example]
    set lines {}
    foreach line [split [read -nonewline $f] \n] {
        lappend lines [expr {$line eq {} ? {} : "    $line"}]
    }
    close $f
    if {[string first "[join $lines \n]\n" $readme] < 0} {
        puts "[file tail $example]: the README does not show its text"
        set failed 1
    }
}
exit $failed
