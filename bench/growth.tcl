# Costs that must grow no faster than the model: run at two sizes (a factor
# 8 apart) and compare the per-item figures.
#
#   tclsh bench/growth.tcl ?-patterns N? ?-links N? ?-rounds R? ?-steady S?
#
# Patterns: a technology with one step and N spec patterns (families
# "v<i>-*" under "v*" and "*"). After a first lookup has ranked them, R rounds
# each append a pattern, look up a name it matches, remove it and look up a
# name again; then S lookups without a change (default R). Prints patterns,
# change_lookup_ms (per lookup after a change, the edit included) and
# steady_lookup_ms.
#
# Links: a chain of N technologies, each one's step targeting the one before
# (every new link converts the one before into a branch). Prints links and
# link_ms (per link: the technology made and its step appended).
#
# A size of 0 skips that part.
set arguments $argv
set argv {}
package require Tav

set usage "usage: tclsh growth.tcl ?-patterns N? ?-links N? ?-rounds R? ?-steady S?"
set options [dict create -patterns 4000 -links 2000 -rounds 10 -steady {}]
foreach {option value} $arguments {
    if {![dict exists $options $option] || ![string is integer -strict $value] || $value < 0} {
        puts stderr $usage
        exit 1
    }
    dict set options $option $value
}
if {[dict get $options -steady] eq ""} {dict set options -steady [dict get $options -rounds]}
set patterns [dict get $options -patterns]
set links [dict get $options -links]
set rounds [dict get $options -rounds]
set steadyRounds [dict get $options -steady]
if {$rounds < 1 || $steadyRounds < 1} {
    puts stderr $usage
    exit 1
}

proc ms {micros count} {
    format %.4f [expr {$micros / 1000.0 / $count}]
}

if {$patterns > 0} {
    machine create m
    tech create t
    t pass append m
    t spec append v*
    for {set i 1} {$i <= $patterns} {incr i} {
        t spec append v$i-*
    }
    # the first lookup ranks every pattern
    t spec v1-x
    set start [clock microseconds]
    for {set k 1} {$k <= $rounds} {incr k} {
        t spec append w$k-*
        if {[t spec w$k-x] == 0} {error "no match for w$k-x"}
        t specindex [t spec length] remove
        if {[t spec w$k-x] != [t spec *]} {error "w$k-x found a removed pattern"}
    }
    set changed [expr {[clock microseconds] - $start}]
    set start [clock microseconds]
    for {set k 1} {$k <= $steadyRounds} {incr k} {
        t spec v$k-x
    }
    set steady [expr {[clock microseconds] - $start}]
    puts "patterns=$patterns"
    puts "change_lookup_ms=[ms $changed [expr {2 * $rounds}]]"
    puts "steady_lookup_ms=[ms $steady $steadyRounds]"
    init
}

if {$links > 0} {
    machine create m
    tech create c0
    c0 pass append m
    set start [clock microseconds]
    for {set i 1} {$i <= $links} {incr i} {
        tech create c$i
        c$i pass append c[expr {$i - 1}]
    }
    set built [expr {[clock microseconds] - $start}]
    if {[c0 objtype] ne "branch" || [c$links objtype] ne "tech"} {error "the chain did not convert"}
    puts "links=$links"
    puts "link_ms=[ms $built $links]"
    init
}
