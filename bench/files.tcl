# Model file benchmark: how fast a model is saved and loaded, so that both
# stay linear in the model's size.
#
#   tclsh bench/files.tcl ?-model objects|midrun|stays? ?-objects N? ?-jobs N? ?-stays N? ?-dir DIR?
#
# Model "objects" (the default):
# The model holds N machines, N queues, N jobs and N/10 technologies of ten
# steps (default N 10000); every class declares an integer and a string
# property, and every object has its own values of both, a display name and a
# namespace with two variables and a procedure. The model is saved (every
# part, with a few procedures and globals), reset, loaded, backed up into a
# snapshot and restored; the files go to DIR (default a new directory under
# the system's temporary one, removed at the end).
#
# Prints one key=value per line: objects, lines (of the object and parameter
# files), bytes (of all files), build_s, save_s, load_s, backup_s, restore_s,
# save_per_object_us and load_per_object_us; then log_entries, log_save_s and
# log_load_s of the event log of a level-2 run of N objects.
#
# Model "midrun": N jobs (default 100000) on the route queue, machine (10 s),
# queue, run to 25 s, so that two jobs are through, one is busy with a rest
# and the others wait at the first queue. The model is saved (objects and
# parameters), reset and loaded. Prints model, jobs, lines, save_s, load_s
# and save_per_job_us, load_per_job_us.
#
# Model "stays": one job placed N times (default 20000) at one queue, each
# stay numbered in the job's list and with a rest of its own. The model is
# saved, reset (`init`) and loaded. Prints model, stays, lines, save_s,
# init_s, load_s, save_per_stay_us, init_per_stay_us and load_per_stay_us.
set arguments $argv
set argv {}
package require Tav

set usage "usage: tclsh files.tcl ?-model objects|midrun|stays? ?-objects N? ?-jobs N? ?-stays N? ?-dir DIR?"
set options [dict create -model objects -objects 10000 -jobs 100000 -stays 20000 -dir {}]
foreach {option value} $arguments {
    if {![dict exists $options $option] || $value eq ""} {
        puts stderr $usage
        exit 1
    }
    dict set options $option $value
}
set n [dict get $options -objects]
set jobs [dict get $options -jobs]
set stays [dict get $options -stays]
if {![string is integer -strict $n] || $n < 10 || ![string is integer -strict $jobs] || $jobs < 10
    || ![string is integer -strict $stays] || $stays < 10
    || [dict get $options -model] ni {objects midrun stays}} {
    puts stderr $usage
    exit 1
}
set dir [dict get $options -dir]
set own [expr {$dir eq ""}]
if {$own} {
    set dir [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] \
                 tavfiles[pid]]
}
file mkdir $dir
set base [file join $dir bench]

proc seconds {script} {
    set t [clock microseconds]
    uplevel 1 $script
    expr {([clock microseconds] - $t) / 1e6}
}

# The lines of the object and parameter files.
proc lines {base} {
    set lines 0
    foreach ext {mc mp} {
        set f [open $base.$ext]
        incr lines [llength [split [read $f] \n]]
        close $f
    }
    return $lines
}

if {[dict get $options -model] eq "stays"} {
    queue create q
    job create j
    for {set i 1} {$i <= $stays} {incr i} {
        j place -index $i -station q
        q job $i rest busy $i
    }
    set save [seconds { model save $base -model }]
    set lines [lines $base]
    set init [seconds { init }]
    set load [seconds { model load $base -model }]
    if {[q job length] != $stays || [j station length] != $stays
        || [q job $stays rest busy] != $stays} {
        puts stderr "the stays did not come back: [q job length] stays"
        exit 2
    }
    if {$own} { file delete -force $dir }
    puts "model=stays"
    puts "stays=$stays"
    puts "lines=$lines"
    puts "save_s=$save"
    puts "init_s=$init"
    puts "load_s=$load"
    puts "save_per_stay_us=[expr {1e6 * $save / $stays}]"
    puts "init_per_stay_us=[expr {1e6 * $init / $stays}]"
    puts "load_per_stay_us=[expr {1e6 * $load / $stays}]"
    exit 0
}

if {[dict get $options -model] eq "midrun"} {
    queue create q
    machine create m
    queue create out
    tech create t
    t pass append q
    t pass append m
    t pass 2 time 10
    t pass append out
    for {set i 1} {$i <= $jobs} {incr i} {
        job create j$i
        j$i place t 1
    }
    log level 0
    stop 25
    tav
    set placed [lmap s {q m out} {$s job length}]
    set save [seconds { model save $base -model }]
    set lines [lines $base]
    init
    set load [seconds { model load $base -model }]
    if {[job count] != $jobs} {
        puts stderr "the jobs did not come back: [job count] jobs"
        exit 2
    }
    # once the stations' lines are written, the jobs stand where they stood
    set f [open $base.mp]
    set places [regexp -line -- { place( |$)} [read $f]]
    close $f
    if {$places && [lmap s {q m out} {$s job length}] ne $placed} {
        puts stderr "the stations did not come back: [lmap s {q m out} {$s job length}]"
        exit 2
    }
    if {$own} { file delete -force $dir }
    puts "model=midrun"
    puts "jobs=$jobs"
    puts "lines=$lines"
    puts "save_s=$save"
    puts "load_s=$load"
    puts "save_per_job_us=[expr {1e6 * $save / $jobs}]"
    puts "load_per_job_us=[expr {1e6 * $load / $jobs}]"
    exit 0
}

set build [seconds {
    foreach class {machine queue job tech} {
        $class property -integer weight 0
        $class property -string label ""
    }
    for {set i 1} {$i <= $n} {incr i} {
        foreach class {machine queue job} {
            set o [$class create $class$i]
            $o property weight $i
            $o property label "$class number $i"
            $o name "$class {$i}"
            $o :: [list variable a $i]
            $o :: {variable b {x y}; proc f {x {y 2}} {return [expr {$x + $y}]}}
        }
    }
    for {set i 1} {$i <= $n / 10} {incr i} {
        set t [tech create tech$i]
        $t property weight $i
        for {set k 1} {$k <= 10} {incr k} { $t pass append machine[expr {($i - 1) * 10 + $k}] }
    }
    proc helper {a {b 1}} { return [list $a $b] }
    set ::setting {a b c}
}]

set save [seconds { model save $base -all -procedures helper -variables setting }]
set lines [lines $base]
set bytes 0
foreach ext {mc mp proc var log} { incr bytes [file size $base.$ext] }
init
set load [seconds { model load $base -all }]
set snapshot [model]
set backup [seconds { $snapshot backup -all }]
set restore [seconds { $snapshot restore -all }]
if {[machine count] != $n || [job count] != $n} {
    puts stderr "the model did not come back: [machine count] machines, [job count] jobs"
    exit 2
}

# The event log of a level-2 run: N jobs through a queue, a machine (one
# second each) and a store, saved with "-log" (beside the small object file every save
# writes) and loaded with "-log".
init
log level 2
queue create logQueue
machine create logMachine
queue create logStore
tech create logTech
logTech pass append logQueue
logTech pass append logMachine
logTech pass 2 time 1
logTech pass append logStore
for {set i 1} {$i <= $n} {incr i} { [job create logJob$i] place logTech 1 }
tav
set logEntries [log length]
set logSave [seconds { model save $base -log }]
set logLoad [seconds { model load $base -log }]
if {[log length] != $logEntries} {
    puts stderr "the log did not come back: [log length] of $logEntries entries"
    exit 2
}

if {$own} { file delete -force $dir }
set objects [expr {3 * $n + $n / 10}]
puts "objects=$objects"
puts "lines=$lines"
puts "bytes=$bytes"
puts "build_s=$build"
puts "save_s=$save"
puts "load_s=$load"
puts "backup_s=$backup"
puts "restore_s=$restore"
puts "save_per_object_us=[expr {1e6 * $save / $objects}]"
puts "load_per_object_us=[expr {1e6 * $load / $objects}]"
puts "log_entries=$logEntries"
puts "log_save_s=$logSave"
puts "log_load_s=$logLoad"
