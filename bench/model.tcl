# Model benchmark: how fast the kernel runs a line of stations.
#
#   tclsh bench/model.tcl ?-model W1|W2|W3|W4|N1|S1|W1C|W1S|W2D|W3D|W2B|backlog?
#                         ?-feed tcl|source?
#                         ?-jobs N? ?-machines K? ?-log 0|2? ?-methods K?
#                         ?-sink keep|kill? ?-waiting N? ?-idle N?
#
# W1: one machine between a first and a final queue. W2: K machines in series
# (default 10), each behind its own queue, then a final queue. W3: W1 with
# 1000 idle machines beside it (-idle N: N of them), to show what idle
# stations cost per event.
# W4: a job shop of K machines (default 10), each behind its own queue; every
# job visits 5 of them in a random order (one of 100 routes drawn once from a
# fixed seed, picked at random per job), then the final queue; service times
# are exponential of mean 12 s.
# N1: two lines, parts and assemblies; W1's line makes parts, and beside it
# assemblies arrive at half the rate at a queue of their own, before an
# assembly machine whose step needs 2 parts made (a need network): waiting
# assemblies stay in the transfer scans' need pre-test until parts come.
# S1: W1 whose machine changes over between the two states of one setup
# attribute, which the jobs alternate (each job's variable kind, read as a
# context variable); every changeover takes 2 s.
# W2D: W2 where each machine follows a cyclic plan, 8 hours on and 16 off, and
# breaks down with exponential times to failure (mean 3600 s) and to repair
# (mean 600 s). W3D: W3 whose idle machines follow that plan.
# W2B: a first queue feeding a load branch over K machines (default 10), each
# direction a technology of one step back out, then the final queue.
# W1C: W1 with a clock that takes a statistics snapshot every hour.
# backlog: N jobs placed at time 0 at the first queue of a line of K machines
# (default 1), each machine behind its own queue, 1 s per job at each, then
# the final queue; the feed does not apply (every job is placed before the
# run, feed=placed), so the cost of a long queue in front of a busy machine
# shows.
# W1S: W1 with every job (quantity 10) split into ten parts at the machine;
# the parts pass a queue and merge back into their job at a later one, from
# which the job goes on to the final queue.
# N jobs (default 100000) arrive with exponential interarrival times of mean
# 10 s (N1: N parts, and N/2 assemblies at mean 20 s); every machine has
# capacity 1 and draws exponential service times of mean 8 s through its busy
# offset distribution (pass times 0, truncated to whole seconds); queues are
# unlimited and first in, first out. -methods K (default 0) adds K methods
# with the empty condition that wait for every event, so that the cost of
# running conditions after each event shows.
#
# The feed brings the jobs in:
#   tcl (the default): Tcl handlers. A job gets its earliest start at its
#     arrival date and waits at the first queue of its line; when it is
#     supplied, the queue's supply handler places the next one, so that only
#     one arrival waits at a time (N1: one per line). A job that reaches a
#     final queue is counted and taken out between steps, so that the final
#     queues stay short.
#   source: one source at the first queues, whose samples (a template job,
#     the line's first step as its stack, {exponential 10}, create N; N1 also
#     {exponential 20}, create N/2 for the assemblies; S1 two samples of
#     {exponential 20}, create N/2 each, whose templates hold the kinds a
#     and b) create the jobs. No handler runs during the run, so the engine
#     alone is timed (S1's jobs copy their template's namespace variable,
#     W1S counts its parts by a handler in both feeds); the jobs stay at the
#     final queues and their flow times are read after the run.
#
# -sink kill: the final queues have space 0 and their kill option on, so that
# finished jobs leave the model at once and memory stays flat in run length;
# the jobs are counted by the final queues' monitors, and mean_flow is NaN
# (no handler reads the flow times).
# -waiting N (tcl feed; default 1): the arrivals still to come that wait at
# the first queue of a line, so that the cost of waiting jobs shows.
#
# Time it on a build without invariant checks (cmake -DTAV_ASSERTS=OFF): the
# checks of test builds cost a little at every step.
#
# Prints one key=value per line: model, feed, methods, jobs, end_time,
# mean_flow (model seconds from a job's system enter date to its enter date
# at the final queue), events, build_s, wall_s (the run alone), jobs_per_s,
# cost_s (the wall time of reading the six standard cost figures after the
# run; in the source feed their job walks cover all N jobs, which stay at the
# final queues unless -sink kill), rss_kb (the peak resident memory of the
# process) and, at level 2, log_bytes_per_entry (the growth of resident
# memory over the run divided by the log's entries; meaningful with -sink
# kill, where nothing else grows); W1S adds parts (the parts that passed the
# queue between split and merge).
# the package reads the script's arguments as its own: keep them apart
set arguments $argv
set argv {}
package require Tav

set usage "usage: tclsh model.tcl ?-model W1|W2|W3|W4|N1|S1|W1C|W1S|W2D|W3D|W2B|backlog?\
    ?-feed tcl|source?\
    ?-jobs N? ?-machines K? ?-log 0|2? ?-methods K? ?-sink keep|kill? ?-waiting N? ?-idle N?"
set options {-model W1 -feed tcl -jobs 100000 -machines {} -log 0 -methods 0 -sink keep
    -waiting 1 -idle 1000}
foreach {option value} $arguments {
    if {![dict exists $options $option]} {
        puts stderr $usage
        exit 1
    }
    dict set options $option $value
}
dict with options {}
set model [string toupper ${-model}]
set feed [string tolower ${-feed}]
set sink [string tolower ${-sink}]
if {$feed ni {tcl source} || $sink ni {keep kill} || ![string is integer -strict ${-waiting}]
        || ${-waiting} < 1 || ![string is integer -strict ${-idle}] || ${-idle} < 0} {
    puts stderr $usage
    exit 1
}
set jobs ${-jobs}
# a line of 10 machines unless given; a backlog waits before one
if {${-machines} eq ""} {set -machines [expr {$model eq "BACKLOG" ? 1 : 10}]}
set machines [expr {$model in {W2 W4 W2D W2B BACKLOG} ? ${-machines} : 1}]
if {$model eq "BACKLOG"} {set feed placed}

# Memory figures of the process in kilobytes (VmHWM: the peak resident
# memory; VmRSS: the resident memory now); 0 where /proc is missing.
proc memKb {key} {
    if {[catch {open /proc/self/status} f]} {return 0}
    set kb 0
    foreach line [split [read $f] \n] {
        if {[regexp "^$key:\\s+(\\d+)" $line -> kb]} break
    }
    close $f
    return $kb
}

set buildStart [clock microseconds]
init
log level ${-log}
tech create route
for {set i 1} {$i <= $machines} {incr i} {
    if {$model ne "W2B" || $i == 1} {queue create q$i}
    machine create m$i
    if {$model eq "W4"} {
        m$i distrib busy offset {exponential 12}
        continue
    }
    if {$model eq "BACKLOG"} {
        route pass append q$i
        route pass append m$i
        route pass [route pass length] time 1
        continue
    }
    m$i distrib busy offset {exponential 8}
    if {$model eq "W2B"} {
        tech create dir$i
        dir$i pass append m$i
        dir$i pass 1 return 1
        continue
    }
    route pass append q$i
    route pass append m$i
}
if {$model eq "W2B"} {
    branch create spread
    spread type load
    for {set i 1} {$i <= $machines} {incr i} {spread append dir$i}
    route pass append q1
    route pass append spread
}
set routes {route}
if {$model eq "W4"} {
    # 100 routes, each through 5 of the machines in a random order
    expr {srand(26)}
    set routes {}
    for {set r 1} {$r <= 100} {incr r} {
        tech create route$r
        set left {}
        for {set i 1} {$i <= $machines} {incr i} {lappend left $i}
        for {set k 0} {$k < min(5, $machines)} {incr k} {
            set at [expr {int(rand() * [llength $left])}]
            set i [lindex $left $at]
            set left [lreplace $left $at $at]
            route$r pass append q$i
            route$r pass append m$i
        }
        lappend routes route$r
    }
}
if {$model eq "W1S"} {
    # ten parts of one at m1; they pass q2 and merge at qm
    route pass 2 split 1
    queue create q2
    queue create qm
    route pass append q2
    route pass append qm
    route pass 4 merge unit quantity
}
queue create final
foreach r $routes {$r pass append final}
if {$model in {W2D W3D}} {
    # on from 0, off from 8 h; the cycle ends after a day
    shift create day
    day append 0 type 1
    day append 28800 type 0
    day append 86400 type 1
    day cycle 1
    plan create days
    days append day
}
if {$model eq "W2D"} {
    for {set i 1} {$i <= $machines} {incr i} {
        m$i plan days
        m$i down id failure
        m$i down id failure mttf {exponential 3600}
        m$i down id failure mttr {exponential 600}
        m$i down id failure date 100
    }
}
if {$model in {W3 W3D}} {
    for {set i 1} {$i <= ${-idle}} {incr i} {
        machine create idle$i
        if {$model eq "W3D"} {idle$i plan days}
    }
}
if {$model eq "S1"} {
    setup create kind
    kind variable {context variable kind}
    kind time * * 2
    m1 setup append kind
}
if {$model eq "W1C"} {
    clk start 0
    clk period 3600
    clk trigger 1
}
for {set i 1} {$i <= ${-methods}} {incr i} {method create method$i}
# the final queues where the jobs are counted
set finals {final}
if {$model eq "N1"} {
    queue create aq
    machine create assembly
    assembly distrib busy offset {exponential 8}
    queue create assembled
    tech create asm
    asm pass append aq
    asm pass append assembly
    asm pass append assembled
    need create parts
    parts append route
    parts pass 1 2
    parts quantity 1 2
    asm pass 2 need parts
    lappend finals assembled
}
if {$sink eq "kill"} {
    foreach q $finals {
        $q space 0
        $q kill 1
    }
}

# Runs the model, its wall time and memory before and after in the globals
# the report reads.
proc timedRun {args} {
    set ::rssBefore [memKb VmRSS]
    set runStart [clock microseconds]
    uplevel #0 $args
    set ::wallSeconds [expr {([clock microseconds] - $runStart) / 1e6}]
    set ::rssAfter [memKb VmRSS]
}

set ::done 0
set ::flowSum 0
set ::parts 0
if {$model eq "W1S"} {
    q2 after enter id parts
    q2 after enter id parts condition {incr ::parts}
}

if {$feed eq "placed"} {
    for {set i 1} {$i <= $jobs} {incr i} {
        job create job$i
        job$i place route 1
    }
    set buildSeconds [expr {([clock microseconds] - $buildStart) / 1e6}]

    timedRun tav

    foreach job [final job] {
        incr ::done
        set ::flowSum [expr {$::flowSum + [$job station 1 date enter] - [$job date enter]}]
    }
} elseif {$feed eq "source"} {
    job create proto
    if {$model eq "W1S"} {proto quantity 10}
    src create feed
    feed sample append proto
    feed sample 1 stack [list [list [lindex $routes 0] 1]]
    feed sample 1 distrib {exponential 10}
    feed sample 1 create $jobs
    if {$model eq "W4"} {
        # one stream per route at a hundredth of the rate
        set n [llength $routes]
        for {set r 1} {$r <= $n} {incr r} {
            if {$r > 1} {feed sample append proto}
            feed sample $r stack [list [list route$r 1]]
            feed sample $r distrib [list exponential [expr {10 * $n}]]
            feed sample $r create [expr {$jobs / $n + ($r <= $jobs % $n)}]
        }
    }
    if {$model eq "S1"} {
        # two streams at half the rate, one per kind
        proto :: variable kind a
        feed sample 1 distrib {exponential 20}
        feed sample 1 create [expr {$jobs - $jobs / 2}]
        job create protoB
        protoB :: variable kind b
        feed sample append protoB
        feed sample 2 stack {{route 1}}
        feed sample 2 distrib {exponential 20}
        feed sample 2 create [expr {$jobs / 2}]
    }
    if {$model eq "N1"} {
        job create protoAsm
        feed sample append protoAsm
        feed sample 2 stack {{asm 1}}
        feed sample 2 distrib {exponential 20}
        feed sample 2 create [expr {$jobs / 2}]
    }
    set buildSeconds [expr {([clock microseconds] - $buildStart) / 1e6}]

    timedRun tav

    foreach q $finals {
        foreach job [$q job] {
            incr ::done
            set ::flowSum [expr {$::flowSum + [$job station 1 date enter] - [$job date enter]}]
        }
    }
} else {
    distrib create interarrival
    interarrival type exponential
    interarrival pars 10

    # A line of jobs by route: its proc arrive.<line> places the next jobs
    # at the line's first queue, those that have arrived already and the
    # first ones still to come (-waiting of them), which wait for their
    # arrival dates. The jobs' names are prefix and a number; the mean
    # interarrival time is factor times the distribution's. The line keeps in
    # global variables named after it (route.placed, ...) how many jobs are
    # placed, the arrival date of the next one, and the arrival dates of the
    # placed jobs, oldest first, of which those from index first on are still
    # to come (cut from the front now and then, so that no arrival copies
    # the list).
    proc addLine {line prefix count factor} {
        foreach {name value} {placed 0 arrival 0 ahead {} first 0} {set ::$line.$name $value}
        set map [list LINE $line PREFIX $prefix COUNT $count FACTOR $factor]
        proc arrive.$line {} [string map $map {
            upvar #0 LINE.placed placed LINE.arrival arrival LINE.ahead ahead LINE.first first
            set now [watch]
            while {$first < [llength $ahead] && [lindex $ahead $first] <= $now} {incr first}
            if {$first > 64 && $first * 2 > [llength $ahead]} {
                set ahead [lrange $ahead $first end]
                set first 0
            }
            while {$placed < COUNT && [llength $ahead] - $first < $::waiting} {
                set job [job create PREFIX[incr placed]]
                if {$::model eq "S1"} {$job :: variable kind [expr {$placed % 2 ? "a" : "b"}]}
                if {$::model eq "W1S"} {$job quantity 10}
                set due $arrival
                $job date esd $due
                if {$::model eq "W4"} {
                    $job place [lindex $::routes [expr {int(rand() * [llength $::routes])}]] 1
                } else {
                    $job place LINE 1
                }
                set arrival [expr {$arrival + int([interarrival calc FACTOR])}]
                if {$due > $now} {lappend ahead $due}
            }
        }]
    }
    # W1S names its orders (its parts are named automatically, "job" and a
    # number), N1 its parts
    addLine route [expr {$model eq "W1S" ? "order" : $model eq "N1" ? "part" : "job"}] $jobs 1
    set ::finished {}

    # Counts a job at a final queue; it leaves at the next sweep.
    proc finish {job} {
        incr ::done
        set ::flowSum [expr {$::flowSum + [watch] - [$job date enter]}]
        lappend ::finished $job
    }

    # W4's jobs begin at any machine's queue
    foreach q [expr {$model eq "W4" ? [queue used q*] : "q1"}] {
        $q after supply id next
        $q after supply id next condition arrive.route
    }
    set ::waiting ${-waiting}
    if {$sink eq "keep"} {
        final after enter id count
        final after enter id count condition {finish [context job]}
    }

    if {$model eq "N1"} {
        addLine asm asm [expr {$jobs / 2}] 2
        aq after supply id next
        aq after supply id next condition arrive.asm
        if {$sink eq "keep"} {
            assembled after enter id count
            assembled after enter id count condition {finish [context job]}
        }
        arrive.asm
    }

    # Jobs that reached a final queue leave the model between steps
    # (handlers may not take jobs off their stations), so the final queues
    # stay short.
    proc sweep {} {
        foreach job $::finished {$job unplace; $job del}
        set ::finished {}
    }

    arrive.route
    set buildSeconds [expr {([clock microseconds] - $buildStart) / 1e6}]

    timedRun tav -interval 0.005 -script sweep
}
if {$sink eq "kill"} {
    # the killed jobs are counted by the final queues; their flow is not read
    set ::done 0
    foreach q $finals {
        for {set i 1} {$i <= [$q cval length]} {incr i} {incr ::done [$q cval $i count enter]}
    }
    set ::flowSum NaN
}

# the six standard key figures, read once after the run
set costStart [clock microseconds]
foreach cost [cost used] {$cost value}
set costSeconds [expr {([clock microseconds] - $costStart) / 1e6}]

puts "model=$model"
puts "feed=$feed"
puts "methods=[method count]"
puts "jobs=$::done"
puts "end_time=[watch]"
if {$::flowSum eq "NaN"} {
    puts "mean_flow=NaN"
} else {
    puts "mean_flow=[format %.3f [expr {$::done ? double($::flowSum) / $::done : 0.0}]]"
}
puts "events=[tavan events]"
puts "build_s=[format %.3f $buildSeconds]"
puts "wall_s=[format %.3f $wallSeconds]"
puts "jobs_per_s=[format %.1f [expr {$wallSeconds > 0 ? $::done / $wallSeconds : 0.0}]]"
puts "cost_s=[format %.3f $costSeconds]"
puts "rss_kb=[memKb VmHWM]"
if {${-log} == 2} {
    set entries [log length]
    puts "log_bytes_per_entry=[format %.1f [expr {$entries ? ($rssAfter - $rssBefore) * 1024.0 / $entries : 0.0}]]"
}
if {$model eq "W1S"} {puts "parts=$::parts"}
