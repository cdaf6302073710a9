# Event-log query benchmark: how fast queries walk a large log.
#
#   tclsh bench/logquery.tcl ?-entries N? ?-jobs J?
#
# Builds a hand-made log of N entries (default 1000000) over J jobs (default
# 100000) at four stations: enter, ready and leave entries in turn. Then
# times, each over the whole log: one field, a condition with two markers,
# -distinct on one field, a stay pair {enter leave}, and log info job.
# Prints key=value lines: the sizes, then entries per second of each query
# and the rows each returned.

package require Tav

set entries 1000000
set jobs 100000
foreach {option value} $argv {
    switch -- $option {
        -entries {set entries $value}
        -jobs {set jobs $value}
        default {
            puts stderr "usage: tclsh logquery.tcl ?-entries N? ?-jobs J?"
            exit 1
        }
    }
}
if {![string is integer -strict $entries] || $entries < 1 ||
    ![string is integer -strict $jobs] || $jobs < 1} {
    puts stderr "usage: tclsh logquery.tcl ?-entries N? ?-jobs J?"
    exit 1
}

init model
log clear
set types {enter ready leave}
for {set i 1} {$i <= $entries} {incr i} {
    log append [expr {$i / 3}]
    log {type station job tech pass} $i \
        [list [lindex $types [expr {$i % 3}]] m[expr {$i % 4}] job[expr {$i % $jobs}] t 1]
}

puts "entries=$entries"
puts "jobs=$jobs"

# Times one query; prints its rate and its number of rows.
proc timed {key script} {
    set t0 [clock microseconds]
    set rows [uplevel #0 $script]
    set us [expr {max(1, [clock microseconds] - $t0)}]
    puts "${key}_per_s=[format %.0f [expr {$::entries * 1e6 / $us}]]"
    puts "${key}_rows=[llength $rows]"
}

timed field {log job}
timed where {log index where {[type] eq "enter" && [station] eq "m1"}}
timed distinct {log station -distinct}
timed stay {log {job {enter leave}}}
timed info {log info job}
