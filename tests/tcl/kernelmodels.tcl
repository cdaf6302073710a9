# Shared by kernel.test and replay.test: small models, each with its exact
# sequence of events and a check of the state afterwards. Models use the
# procedure route of the test file that sources this one.

#   name: what the model shows
#   build: the model
#   events: the run's events
#   state: a script run afterwards, and its answer

set models {
    two-step {
        machine create m1; queue create q1
        route t q1 - m1 10
        job create j1; j1 place t 1
    } {{start 0 {} {}} {transf 0 q1 j1} {ready 10 m1 j1} {stop 10 {} {}}}
    {list [j1 station] [q1 length] [m1 length] [m1 state] [watch]} {m1 0 1 ready 10}

    busy-ends-newer-first {
        machine create m1; machine create m2; queue create q1; queue create q2
        route ta q1 - m1 10; route tb q2 - m2 10
        job create a; a place ta 1; job create b; b place tb 1
    } {{start 0 {} {}} {transf 0 q2 b} {transf 0 q1 a} {ready 10 m2 b} {ready 10 m1 a}
       {stop 10 {} {}}}
    {list [a station] [b station]} {m1 m2}

    ready-before-transfer {
        machine create m1; machine create m2
        queue create q1; queue create q2; queue create q3
        route ta q1 - m1 10 q3 -; route tb q2 - m2 5
        m2 rest gate 10
        job create a; a place ta 1; job create b; b place tb 1
    } {{start 0 {} {}} {transf 0 q1 a} {ready 10 m1 a} {transf 10 m1 a} {transf 10 q2 b}
       {ready 15 m2 b} {stop 15 {} {}}}
    {list [a station] [b station] [m2 rest gate]} {q3 m2 0}

    blocking-alone {
        machine create m1; m1 block 1
    } {{start 0 {} {}} {stop 0 {} {}}}
    {list [m1 state] [m1 block]} {empty 1}

    blocking-only-with-jobs {
        machine create m1; queue create q1; queue create q2
        route t q1 - m1 5 q2 -
        m1 block 1
        m1 check leave id h; m1 check leave id h condition 0
        job create a; a place t 1
    } {{start 0 {} {}} {transf 0 q1 a} {ready 5 m1 a} {stop 5 {} {}}}
    {list [m1 state] [a station]} {ready m1}

    block-and-unblock {
        machine create m1; machine create m2
        queue create q1; queue create q2; queue create q3
        route t q1 - m1 5 q2 -
        route u q3 - m2 20
        m1 block 1
        set ::go 0
        m1 check leave id h; m1 check leave id h condition {$::go}
        m2 after ready id h; m2 after ready id h condition {set ::go 1}
        job create a; a place t 1; job create b; b place u 1
    } {{start 0 {} {}} {transf 0 q3 b} {transf 0 q1 a} {ready 5 m1 a} {block 5 m1 {}}
       {ready 20 m2 b} {transf 20 m1 a} {unblock 20 m1 {}} {stop 20 {} {}}}
    {list [m1 state] [a station] [m1 check leave id h error]} {empty q2 {}}

    tie-in-group-by-strategy {
        machine create m1; queue create q1; queue create q2
        route t1 q1 - m1 10; route t2 q2 - m1 10
        job create a; a priority 5; a place t1 1
        job create b; b priority 1; b place t2 1
    } {{start 0 {} {}} {transf 0 q1 a} {ready 10 m1 a} {stop 10 {} {}}}
    {list [a station] [b station]} {m1 q2}

    tie-in-group-equal-keys {
        machine create m1; queue create q1; queue create q2
        route t1 q1 - m1 10; route t2 q2 - m1 10
        job create a; a priority 1; a place t1 1
        job create b; b priority 1; b place t2 1
    } {{start 0 {} {}} {transf 0 q2 b} {ready 10 m1 b} {stop 10 {} {}}}
    {list [a station] [b station]} {q1 m1}

    tie-across-groups {
        machine create m1; queue create q1; queue create q2
        route t1 q1 - m1 10; route t2 q2 - m1 10
        q1 input edd
        job create a; a priority 5; a place t1 1
        job create b; b priority 1; b place t2 1
    } {{start 0 {} {}} {transf 0 q2 b} {ready 10 m1 b} {stop 10 {} {}}}
    {list [a station] [b station]} {q1 m1}

    earlier-transfer-of-a-later-group {
        machine create m1; machine create m2; queue create q1; queue create q2
        route t1 q1 - m1 10; route t2 q2 - m2 10
        q2 input edd
        m1 rest gate 10; m2 rest gate 5
        job create a; a place t1 1; job create b; b place t2 1
    } {{start 0 {} {}} {transf 5 q2 b} {transf 10 q1 a} {ready 15 m2 b} {ready 20 m1 a}
       {stop 20 {} {}}}
    {list [a station] [b station]} {m1 m2}

    preferred-first {
        machine create m1; queue create q1; queue create q2
        route t1 q1 - m1 10; route t2 q2 - m1 10
        q1 preferred 1
        job create a; a priority 1; a place t1 1
        job create b; b priority 5; b place t2 1
    } {{start 0 {} {}} {transf 0 q1 a} {ready 10 m1 a} {stop 10 {} {}}}
    {list [a station] [b station]} {m1 q2}

    second-job-without-limit {
        machine create m1; machine create m2; queue create q1
        route tx q1 - m2 5; route ty q1 - m1 5
        m2 rest gate Inf
        job create x; x place tx 1; job create y; y place ty 1
    } {{start 0 {} {}} {transf 0 q1 y} {ready 5 m1 y} {stop 5 {} {}}}
    {list [x station] [y station]} {q1 m1}

    output-limit-head-only {
        machine create m1; machine create m2; queue create q1
        route tx q1 - m2 5; route ty q1 - m1 5
        m2 rest gate Inf
        q1 output 1
        job create x; x place tx 1; job create y; y place ty 1
    } {{start 0 {} {}} {stop 0 {} {}}}
    {list [x station] [y station]} {q1 q1}

    kill-over-capacity {
        machine create m1; m1 kill 1
        route t m1 10
        job create a; a place t 1; job create b; b place t 1
    } {{start 0 {} {}} {kill 0 m1 a} {stop 0 {} {}}}
    {list [m1 length] [info commands a] [b station]} {1 {} m1}

    forward-time {
        machine create m1; queue create q1; queue create q2
        route t q1 - m1 10 q2 -
        t pass 2 forward 3
        job create a; a place t 1
    } {{start 0 {} {}} {transf 0 q1 a} {forward 3 m1 a} {transf 3 {} a} {ready 10 m1 a}
       {transf 10 m1 a} {stop 10 {} {}}}
    {list [a station] [m1 length] [q2 length]} {q2 0 1}

    future-earliest-start {
        machine create m1; queue create q1
        route t q1 - m1 10
        job create a; a date esd 50; a place t 1
    } {{start 0 {} {}} {supply 50 q1 a} {transf 50 q1 a} {ready 60 m1 a} {stop 60 {} {}}}
    {list [a station] [a state enter]} {m1 1}

    closed-rest-gate {
        machine create m1; queue create q1
        route t q1 - m1 10
        m1 rest gate Inf
        job create a; a place t 1
    } {{start 0 {} {}} {stop 0 {} {}}}
    {list [a station] [m1 rest gate]} {q1 Inf}
}

