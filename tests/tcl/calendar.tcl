# Shared by the calendar tests (shift.test, plan.test, clock.test): case
# tables and calendars built from compact descriptions.

# Runs each command of cases (pairs of command and expected answer) and
# returns the mismatches: {command got expected}. An error answers its message
# after "error: ".
proc runCases {cases} {
    set bad {}
    foreach {cmd want} $cases {
        if {[catch {uplevel 1 $cmd} got]} {set got "error: $got"}
        if {$got ne $want} {lappend bad [list $cmd $got $want]}
    }
    return $bad
}

# A shift of the given switches, each {date ?type?} (type 1 on by default),
# appended in order; cyclic when cycle is true. Returns its name.
proc makeShift {name switches {cycle 0}} {
    shift create $name
    foreach sw $switches {
        lassign $sw date type
        if {$type eq {}} {set type 1}
        $name append $date type $type
    }
    $name cycle $cycle
    return $name
}

# A plan whose entries are {shift ?begin? ?end? ?period?}. Returns its name.
proc makePlan {name entries} {
    plan create $name
    set i 0
    foreach e $entries {
        lassign $e shift begin end period
        $name append $shift
        incr i
        if {$end ne {}} {$name end $i $end}
        if {$begin ne {}} {$name begin $i $begin}
        if {$period ne {}} {$name period $i $period}
    }
    return $name
}

# The shift's switches as one list of {date type} pairs.
proc switchesOf {shift} {
    set r {}
    foreach {d t} [$shift get -date -type] {lappend r [list $d $t]}
    return $r
}

# The entries of the event log as {type date station job clk} lists, from
# entry first on (the init entries of a run come first).
proc logEntries {{first 1}} {
    set r {}
    for {set i $first} {$i <= [log length]} {incr i} {
        lappend r [log {type date station job clk} $i]
    }
    return $r
}
