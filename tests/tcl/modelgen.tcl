# The model-sequence generator, shared by the tests that run random model
# sequences: small models of stations, technologies and jobs built with random
# values, and between them random model operations. Deterministic for a seed:
# [sequence seed count] gives the list of operations, each a script.

proc pick {list} { lindex $list [expr {int(rand() * [llength $list])}] }
proc r {n} { expr {int(rand() * $n)} }

set stations {m1 m2 q1 q2}
set techs {t1 t2}
set jobs {j1 j2 j3 j4}
set setups {s1 s2}
set methods {mt1 mt2}

proc aStation {} { pick $::stations }
proc aTech {} { pick $::techs }
proc aJob {} { pick $::jobs }
proc aSetup {} { pick $::setups }
proc aColor {} { pick {red blue green {} {red blue}} }
proc aSource {} {
    pick {{context variable color} {list red blue} {set x [context job]; list green} {}
          {error x} {property variable color}}
}
proc aMethod {} { pick $::methods }
proc anObject {} { pick [concat $::stations $::techs $::jobs $::setups $::methods d1 e1 n1 f1] }
proc aStep {} { pick {1 1 2 3 0 9} }
proc aTime {} { pick {0 1 5 10 30 Inf} }
proc aBool {} { pick {0 1} }
proc aDistrib {} {
    pick {{} {deterministic 3} {uniform 0 5} {exponential 4} {normal 5 1} d1}
}

# A station, technology or job made with random values.
proc makeStation {name} {
    set ops [list [list [expr {[string match m* $name] ? "machine" : "queue"} ] create $name]]
    lappend ops [list $name space [pick {1 1 2 3 Inf 0.5}]]
    if {[r 2]} { lappend ops [list $name input [pick {pctrl normal invers edd slack spt lpt minsteps}]] }
    if {[r 3] == 0} { lappend ops [list $name output [pick {all first 0 2}]] }
    if {[r 5] == 0} { lappend ops [list $name block 1] }
    if {[r 6] == 0} { lappend ops [list $name kill 1] }
    if {[r 4] == 0} { lappend ops [list $name rest gate [pick {0 5 Inf}]] }
    if {[r 4] == 0} { lappend ops [list $name distrib busy [pick {factor offset}] [aDistrib]] }
    if {[r 5] == 0} { lappend ops [list $name distrib gate [aDistrib]] }
    if {[r 6] == 0} { lappend ops [list $name unit quantity] }
    if {[r 2]} { lappend ops [list $name setup append [aSetup]] }
    if {[r 4] == 0} { lappend ops [list $name setup operator [pick {max min plus null}]] }
    return $ops
}

# A setup attribute made with random values.
proc makeSetup {name} {
    set ops [list [list setup create $name]]
    lappend ops [list $name variable [aSource]]
    lappend ops [list $name time * * [pick {0 2 5}]]
    if {[r 2]} { lappend ops [list $name time red blue [pick {1 10 Inf}]] }
    if {[r 3] == 0} { lappend ops [list $name limit [pick {red blue *}] [pick {0 1 2}]] }
    if {[r 3] == 0} { lappend ops [list $name group [pick {g1 g2}]] }
    if {[r 4] == 0} { lappend ops [list $name [pick {minstatetime maxstatetime maxleadtime maxidletime}] [pick {0 5 20 Inf}]] }
    if {[r 4] == 0} { lappend ops [list $name state [pick {setup busy ready paint}]] }
    return $ops
}

proc makeTech {name} {
    set ops [list [list tech create $name]]
    set n [expr {1 + [r 4]}]
    for {set i 1} {$i <= $n} {incr i} {
        lappend ops [list $name pass append [aStation]]
        lappend ops [list $name pass $i time [pick {0 1 5 10 20}]]
        if {[r 4] == 0} { lappend ops [list $name pass $i forward [pick {0 2 5}]] }
        if {[r 6] == 0} { lappend ops [list $name pass $i size [pick {0.5 2}]] }
        if {[r 6] == 0} { lappend ops [list $name pass $i esd [pick {5 50}]] }
        if {[r 8] == 0} { lappend ops [list $name pass $i return 1] }
        if {[r 4] == 0} { lappend ops [list $name pass $i split [pick {2 {deterministic 1} {uniform 0 3} 0.5 -1}]] }
        if {[r 8] == 0} { lappend ops [list $name pass $i split unit [pick {size quantity {}}]] }
        if {[r 5] == 0} { lappend ops [list $name pass $i merge unit [pick {quantity size}]] }
        if {[r 10] == 0} { lappend ops [list $name pass $i split pattern [pick {%p-%x %5p|%-3x {}}]] }
    }
    if {[r 2]} {
        lappend ops [list $name spec append x]
        lappend ops [list $name pass 1 spec x time [pick {2 7}]]
    }
    return $ops
}

# A source with samples of random jobs at random steps.
proc makeSource {name} {
    set ops [list [list src create $name]]
    for {set i 1} {$i <= 1 + [r 2]} {incr i} {
        lappend ops [list $name sample append [aJob]]
        lappend ops [list $name sample $i stack [list [list [aTech] [pick {1 1 2}]]]]
        lappend ops [list $name sample $i distrib [pick {{} 5 {exponential 8} {uniform 0 5} d1}]]
        lappend ops [list $name sample $i create [pick {1 2 5 Inf}]]
        if {[r 3] == 0} { lappend ops [list $name sample $i count [r 4]] }
    }
    return $ops
}

# A word of a sample, reached from its source or its job.
proc sampleOp {} {
    set owner [pick [list f1 f1 [aJob] [aStation]]]
    set i [pick {1 1 2 3}]
    set words {job src {create 2} {create Inf} rest {rest 5} {rest + 3}
        {distrib {exponential 4}} {distrib {}} stack {stack pop} {stack {}} {stack clear}
        tech pass {count 2} remove index}
    lappend words [list job [aJob]] [list stack [list [list [aTech] [aStep]]]]
    set word [pick $words]
    return [list $owner sample $i {*}$word]
}

proc makeJob {name} {
    set ops [list [list job create $name]]
    if {[r 3] == 0} { lappend ops [list $name size [pick {0.5 1 2}]] }
    if {[r 3] == 0} { lappend ops [list $name quantity [pick {1 2 3}]] }
    if {[r 2]} { lappend ops [list $name priority [r 6]] }
    if {[r 4] == 0} { lappend ops [list $name date esd [pick {5 20 100}]] }
    if {[r 5] == 0} { lappend ops [list $name spec x] }
    lappend ops [list $name :: variable color [aColor]]
    lappend ops [list $name place [aTech] [pick {1 1 2}]]
    return $ops
}

# Makes the object anew if it is gone, each word caught.
proc restore {name} {
    switch -glob $name {
        mt* { set ops [list [list method create $name]] }
        m* - q* { set ops [makeStation $name] }
        t* { set ops [makeTech $name] }
        j* { set ops [makeJob $name] }
        d* { set ops [list [list distrib create $name]] }
        s* { set ops [makeSetup $name] }
        n* { set ops [list [list need create $name] [list $name append [aTech]]] }
        f* { set ops [makeSource $name] }
        default { return [eventOp] }
    }
    set body [join [lmap op $ops {list catch $op}] \n]
    return "if {\[info commands $name\] eq {}} {\n$body\n}"
}

# The whole model made anew, each word caught.
proc rebuild {} {
    set ops {}
    foreach a $::setups { lappend ops {*}[makeSetup $a] }
    foreach s $::stations { lappend ops {*}[makeStation $s] }
    foreach t $::techs { lappend ops {*}[makeTech $t] }
    lappend ops {*}[makeBranches]
    foreach j $::jobs { lappend ops {*}[makeJob $j] }
    lappend ops {*}[makeSource f1]
    lappend ops {*}[makeCalendar]
    lappend ops {*}[makeCosts]
    join [lmap op $ops {list catch $op}] \n
}

# The calendars: clock c1 (the global clock), shift s1 and plan p1 holding it.
proc makeCalendar {} {
    set ops [list {clk create c1} [list c1 append [pick {0 5 20}]] \
                 [list c1 append [pick {25 50 100}]] [list c1 cycle [pick {1 1 0}]] \
                 [list c1 trigger [aBool]] {shift create s1}]
    foreach d {0 20 60} { lappend ops [list s1 append $d type [aBool]] }
    lappend ops [list s1 cycle [aBool]] {plan create p1} {p1 append s1}
    return $ops
}

# The costs: k1 over every object, k2 over some appended by name.
proc makeCosts {} {
    set ops [list {cost create k1} {k1 all 1} {cost create k2} [list k2 type [aCostType]]]
    foreach o [concat $::stations [lrange $::jobs 0 1]] { lappend ops [list k2 append $o] }
    return $ops
}

proc aCostType {} {
    pick {makespan jobtimeavrg jobwaitavrgon datelate machworkrateon contavrg contmax
        jobwaitrate machwaitsum machworkrate otif function user}
}

# One cost operation: resources appended and removed, links dropped, types,
# flags and function scripts (at times failing, or changing the model).
proc costOp {} {
    pick [list [list k2 append [pick [concat $::stations $::jobs]]] \
        [list k2 remove [pick [concat $::stations $::jobs]]] {k2 initlinks} {k1 initlinks} \
        [list [pick {k1 k2}] type [aCostType]] [list k2 all [aBool]] \
        [list k2 clear [pick {job machine queue}]] {k2 clear} \
        [list [pick {k1 k2}] function [pick {{return 2} {k1 value} {error x} {j1 del}
            {rename m1 {}} {k2 value} {step} {expr {[k1 value] + [cost100 value]}}}]] \
        {catch {k2 del}} "if {\[info commands k2\] eq {}} {[join [lmap op [makeCosts] {list catch $op}] \n]}"]
}

# One calendar operation: edits, questions, deletions, or the calendars
# made anew where they went.
proc calendarOp {} {
    switch [r 15] {
        0 { return [list clk [pick {start period}] [pick {0 5 10 50 100 Inf}]] }
        1 { return [list clk trigger [aBool]] }
        2 { return [list c1 append [pick {0 10 50 200 Inf}]] }
        3 { return [list c1 [pick {remove next insert}] [pick {1 2 3}]] }
        4 { return [list c1 date [pick {1 2 3}] [pick {0 20 100 Inf}]] }
        5 { return [list c1 {*}[pick {{cycle 1} {cycle 0} rest clear {trigger 1}}]] }
        6 { return [list c1 {*}[pick {del {rename {}} {copy c2}}]] }
        7 { return [list s1 append [pick {0 10 50 200}] type [aBool]] }
        8 { return [list s1 {*}[pick {{cycle 1} {cycle 0} {remove 1} {date 1 30} {type 1 0} clear}]] }
        9 { return [list [pick {s1 p1}] {*}[pick {del {rename {}}}]] }
        10 { return [list p1 {*}[pick {{append s1} {insert 1 s1} {remove 1} clear}]] }
        11 { return [list p1 [pick {begin end period}] 1 [pick {1 2 10 100 Inf}]] }
        12 { return [list p1 {*}[pick {down power rest {rest 1} {rest 0}}]] }
        13 - 14 {
            set body [join [lmap op [makeCalendar] {list catch $op}] \n]
            return "foreach o {c1 s1 p1} {catch {\$o del}}\n$body"
        }
        default { return [list c1 rest] }
    }
}

# One down operation: downs turned by date, trigger and hand, planned,
# drawn, locked, scheduled, and removed.
proc downOp {} {
    set s [aStation]
    set d [pick {d1 d2 down off}]
    switch [r 14] {
        0 { return [list $s down id $d] }
        1 { return [list $s down id $d date [pick {0 5 20 Inf}]] }
        2 { return [list $s down id $d state [aBool]] }
        3 { return [list $s down id $d trigger [pick {none enter leave ready ready1st}]] }
        4 { return [list $s down id $d lock [pick {input output all}]] }
        5 { return [list $s down id $d [pick {mttf mttr}] [pick {{} 5 {uniform 0 20} d1}]] }
        6 { return [list $s down id $d [pick {scheduled catchup}] [aBool]] }
        7 { return [list $s down id $d delay [pick {0 10 30}]] }
        8 { return [list $s down id $d plan [pick {p1 {}}]] }
        9 { return [list $s down id $d [pick {remove {index 1} {index end} {id d3}}]] }
        10 { return [list $s down [pick {clear next state length history {history reset}}]] }
        11 { return [list $s plan [pick {p1 {}}]] }
        12 { return [list $s [pick {{rest reliability 10} {state power 0} {state power 1} {state down 1}}]] }
        default { return [list $s [pick {{distrib repair d1} {distrib failure d1} {rest power}}]] }
    }
}

# One operation; depth limits handlers inside handler scripts.
proc modelOp {depth} {
    if {[r 12] == 0} { return [calendarOp] }
    if {[r 10] == 0} { return [downOp] }
    set s [aStation]
    set t [aTech]
    set j [aJob]
    switch [r 103] {
        0 { return [pick [makeStation $s]] }
        1 { return [pick [makeTech $t]] }
        2 { return [pick [makeJob $j]] }
        3 { return [list $j place $t [aStep]] }
        4 { return [list $j place -station [list $s [aStation]] $t [aStep]] }
        5 { return [list $j place -station $s] }
        6 { return [list $j place -stack [list [list $t [aStep]] [list [aTech] 1]] -index [pick {1 2 9}]] }
        7 { return [list $j unplace] }
        8 { return [list $j enter $t [aStep]] }
        9 { return [list $j enter -station $s $t [aStep]] }
        10 { return [list $j check $t [aStep]] }
        11 { return [list $s job [pick {1 2}] transf] }
        12 { return [list $j station [pick {1 2}] transf] }
        13 { return [list $s job [pick {1 2}] unplace] }
        14 { return [list $s job 1 stack [pick {push pop clear}] {*}[expr {[r 2] ? [list $t [aStep]] : {}}]] }
        15 { return [list $s job 1 stack [list [list $t [aStep]]]] }
        16 { return [list $s job [pick {1 2}] rest [pick {busy forward setup}] [aTime]] }
        17 { return [list $s job 1 state [pick {forward busy}] [pick {0 1 ready}]] }
        18 { return [list $s job [pick {move exchange}] [pick {1 2 3}] [pick {1 2 3}]] }
        19 { return [list $s state block [aBool]] }
        20 { return [list $s [pick {kill block hold preferred}] [aBool]] }
        21 { return [list $s rest gate [aTime]] }
        22 { return [list $s space [pick {0 1 2 Inf}]] }
        23 { return [list $s input [pick {pctrl normal invers edd spt}]] }
        24 { return [list $s distrib [pick {busy gate}] [aDistrib]] }
        25 { return [list $t pass [aStep] [pick {time forward size esd}] [aTime]] }
        26 { return [list $t pass [aStep] [pick {return skip enable hold}] [aBool]] }
        27 { return [list $t pass [pick {append insert}] {*}[expr {[r 2] ? [aStep] : {}}] [aStation]] }
        28 { return [list $t pass [aStep] remove] }
        29 { return [list $t pass [pick {exchange move}] [aStep] [aStep]] }
        30 { return [list $t spec [pick {append {x remove} {* remove}}] {*}[expr {[r 2] ? "x" : "y"}]] }
        31 { return [list $j [pick {size quantity priority}] [pick {0 1 2 0.5}]] }
        32 { return [list $j date [pick {esd edd ldd enter}] [pick {0 5 50 Inf}]] }
        33 { return [list $j [pick {spec enable}] [pick {x 0 1 *}]] }
        34 { return [handlerOp $depth] }
        35 { return [handlerOp $depth] }
        36 { return [pick {step step s}] }
        37 { return [list stop [pick {10 50 200 Inf}]] }
        38 {
            # a counter of its own: handlers resetting the run's counter would
            # let it go on without end
            return "set ::n$depth 0; tav -interval 1e-9 -script {if {\[incr ::n$depth\] > [r 40]} interrupt}"
        }
        39 { return [list [pick {start watch}] [pick {0 5 20 100}]] }
        40 { return [list testmode [pick {test debug skip}]] }
        41 { return [list rename [anObject] [pick {{} x1 j9}]] }
        42 { return [list [anObject] {*}[pick {del {rename x2} {rename {}}}]] }
        43 { return [list log level [pick {0 1 2}]] }
        44 { return [pick {{log clear} {log length} {log {type date station job} 1}
                        {log {type date} 2} {log append 100} {log remove 1}}] }
        45 { return [eventOp] }
        46 { return [pick {{lastev del} {lastev execute} {lastev type} {lastev job} {lastev tostation}}] }
        47 { return "[pick {init {init model}}]\n[rebuild]" }
        48 { return [list distrib create d1] }
        49 { return [list d1 {*}[pick {del {rename d2}}]] }
        50 { return [list comment create c1] }
        51 { return [list $s job {*}[pick {{} ready busy length}]] }
        52 { return [list $j station] }
        53 { return [list $s [pick {length load state available}]] }
        54 { return [list $s [pick {check after}] enter {*}[pick {clear {id h0 remove} {index 1 remove}}]] }
        55 { return [list $s unit [pick {size quantity}]] }
        56 - 57 - 58 { return [restore [anObject]] }
        59 - 60 { return [methodOp $depth] }
        61 { return [list [aMethod] {*}[pick {del {rename mt9} {rename {}} {type transf} {condition {}}}]] }
        62 { return [netOp] }
        63 { return [list n1 pass [pick {1 2 3}] [aStep]] }
        64 { return [list $t pass [aStep] need [pick {n1 n1 {}}]] }
        65 { return [list $t pass [aStep] [pick {credit collect}] [pick {0 1 2 5 Inf}]] }
        66 { return [list $s setup append [aSetup]] }
        67 { return [list $s setup [pick {1 2}] remove] }
        68 { return [list $s setup [pick {1 2}] state [aColor]] }
        69 { return [list [aSetup] variable [aSource]] }
        70 { return [list [aSetup] group [pick {{} g1 g2}]] }
        71 { return [list rename [aSetup] {}] }
        72 { return [list [aSetup] time [pick {* red blue}] [pick {* red blue}] [pick {0 3 Inf r}]] }
        73 { return [list [aSetup] limit [pick {red blue *}] [pick {0 1 2 Inf r}]] }
        74 { return [list $s setup {*}[pick {clear {operator plus} {operator min} length}]] }
        75 { return [list $s job 1 setup [pick {1 2}] [pick {state rest required insetup count}]] }
        76 { return [list $j :: variable color [aColor]] }
        77 { return [list $s setup [pick {1 2}] [pick {date count}] [pick {0 5 Inf}]] }
        78 { return [list $s job [pick {1 2}] [pick {split splitted}] [pick {0 1 2.5 10 Inf}]] }
        79 { return [list $s job [pick {1 2}] rest split [aTime]] }
        80 { return [list $t pass [aStep] split [pick {2 {deterministic 1} {uniform 0 3} -1 {}}]] }
        81 { return [list $t pass [aStep] [pick {split merge}] unit [pick {size quantity {}}]] }
        82 - 83 - 84 { return [sampleOp] }
        85 { return [list f1 sample [pick {append append {insert 1}}] [aJob]] }
        86 { return [list $j sample {*}[expr {[r 3] ? {} : [list -station $s]}] $t [aStep]] }
        87 { return [list $s sample {*}[pick {{} {append j1} {1 create 1} {1 stack pop} {1 remove}}]] }
        88 { return [list f1 sample [pick {clear length {} 1 {1 2}}]] }
        89 { return [list f1 [pick {del {rename f2} {rename {}} {sample clear}}]] }
        90 { return [list $j [pick {del {spec x} {spec 0} {state sample} {sample length}}]] }
        91 - 92 { return [costOp] }
        93 { return [traceOp] }
        94 { return "catch {model create ms1}; [list model backup ms1 {*}[pick {{} -all -log -object}]]" }
        95 { return [list {*}[pick {{model restore ms1} {ms1 restore}}] {*}[pick {{} -all -parameter -log}]] }
        96 { return [list model save ms {*}[pick {{} -all -object {-procedures {}} -parameter}]] }
        97 { return [list model load ms {*}[pick {{} -all -object -parameter -log}]] }
        98 - 99 { return [branchOp] }
        100 { return [routeEditOp $j] }
        101 { return [splitEditOp] }
        default { return [list $j place $t 1] }
    }
}

# A word of branches b1 and b2: directions to technologies and branches and
# their settings; technology steps that target technologies and branches,
# which converts technologies into branches; the direction words, also on a
# converted technology; jobs placed, entered and checked into a branch.
proc branchOp {} {
    set target [pick [concat $::techs b1 b2]]
    set b [pick [concat b1 b2 $::techs]]
    pick [list {branch create b1} {branch create b2} [list b1 append $target] {b2 append b1} \
        [list b1 insert [aStep] [aTech]] [list b1 replace [aStep] [aTech]] \
        [list b1 remove [aStep]] [list b1 type [pick {sort random load balance static}]] \
        [list b1 parallel [pick {min max}] [pick {0 1 2 all pass}]] \
        [list b1 probability [aStep] [pick {0 0.25 0.5 1}]] [list b1 tag [aStep] [pick {A* all}]] \
        [list b1 active [pick {0 1 2 3}]] [list b1 pass [aStep] pass [aStep]] \
        [list [aTech] pass append $target] [list [aTech] pass [aStep] station $target] \
        [list [aTech] convert] [list [aTech] active [pick {0 1 2}]] {rename b1 {}} {b2 del} \
        [list [aTech] pass insert [aStep] $target] [list [aTech] pass [aStep] insert $target] \
        [list $b [pick {append insert replace}] {*}[expr {[r 2] ? [aStep] : {}}] $target] \
        [list $b [pick {remove active}] [aStep]] \
        [list $b type [pick {sort random load balance static}]] \
        [list $b parallel [pick {min max}] [pick {0 1 2 all pass}]] \
        [list $b pass [aStep] probability [pick {0 0.25 0.5 1}]] \
        [list $b pass [aStep] pass [pick {0 1 2 3}]] \
        [list $b pass [aStep] [pick {station condition return}] \
             [pick [concat $::techs b1 b2 [aStation] 0 1]]] \
        [list $b pass [pick {exchange move}] [aStep] [aStep]] [list $b pass [aStep] remove] \
        [list [aJob] [pick {place enter check}] $b [aStep]] \
        [list [aJob] place -station [aStation] $b [aStep]] \
        [list [aJob] :: variable tag [pick {A1 B2 {}}]] \
        [list [pick {b1 b2}] [pick {convert tag probability tech lpass}]]]
}

# Branches b1 and b2 over the technologies, b2 also over b1; a step of a
# technology led into one at times.
proc makeBranches {} {
    set ops {}
    foreach b {b1 b2} {
        lappend ops [list branch create $b]
        foreach t [lrange $::techs 0 [r 2]] { lappend ops [list $b append $t] }
        lappend ops [list $b type [pick {sort random load balance static}]]
        if {[r 2]} { lappend ops [list $b parallel max [pick {1 2 all}]] }
    }
    if {[r 2]} { lappend ops {b2 append b1} }
    if {[r 2]} { lappend ops [list [aTech] pass [pick {1 2}] station [pick {b1 b2}]] }
    return $ops
}

# A method waiting for some event type, or any, whose condition runs
# operations (at times failing, which ends the step).
proc methodOp {depth} {
    set m [aMethod]
    if {$depth > 1} { return [list $m [pick {del {rename {}} {condition {}}}]] }
    set script [handlerScript $depth]
    set cond [expr {[r 3] ? "catch {$script}" : $script}]
    return "catch {[list method create $m]}; [list $m type [pick {{} {} transf ready start stop enter}]]; [list $m condition $cond]"
}

# A word of need network n1: its needs on technologies or networks (itself
# among them), their steps and quantities, and the network's settings.
proc netOp {} {
    pick [list {need create n1} [list n1 append [aTech]] {n1 append n1} {n1 append n2} \
        {need create n2} [list n2 append [aTech]] {n2 append n1} {n1 clear} {n1 remove 1} \
        [list n1 operator [pick {and or}]] [list n1 collect [pick {0 3}]] \
        [list n1 quantity 1 [pick {0 0.5 2}]] {n1 debit 1 0} [list n1 need [pick {1 4}]] \
        [list n2 pass 1 [aStep]] {rename n1 {}} {n2 del}]
}

# An unset trace in an object's namespace whose script calls engine commands
# (walks, a step, a reset at times) while the object is destroyed, and
# compares the counts of the classes with their used lists.
proc traceOp {} {
    set calls [pick {{job count place} {job place} step {watch 5} {init model} start {tech used}}]
    set script "::countsAgree; catch {[list $calls]}; ::countsAgree"
    return [list [anObject] :: "set v 1; trace add variable v unset [list [list apply [list args $script]]]"]
}

# An event object filled and executed by hand.
proc eventOp {} {
    set type [pick {transf ready kill supply forward stop start split}]
    return [list apply {{type station job tech pass} {
        catch {e1 del}
        ev create e1
        e1 type $type; e1 date [watch]; e1 station $station; e1 job $job
        e1 totech $tech; e1 topass $pass
        e1 execute
    }} $type [aStation] [aJob] [aTech] [aStep]]
}

# The script of a handler: one or two operations, a context word at times.
proc handlerScript {depth} {
    set ops {}
    for {set i [expr {1 + [r 2]}]} {$i > 0} {incr i -1} {
        switch [r 5] {
            0 { lappend ops [pick {{context job unplace} {context stjob stack {}} {context stjob transf}
                    {context stjob stack pop} {context stjob stack clear}
                    {[context job] station 1 stack pop} {[context job] station 1 stack clear}
                    {[context job] station 1 stack {{t1 1}}} {context stjob stack push t2 1}
                    {context job del} {rename [context job] {}} {context station del}
                    {d1 del} {rename d1 {}} {rename [context tech] {}}
                    {context tech del} {[context job] station} {context stjob unplace}
                    {context pass remove} {context setup state green} {context setup remove}
                    {context setup required state} {context stjob split 1}
                    {[context job] parent job {}} {context sample remove} {context sample job j2}
                    {context sample stack {}} {context station sample clear}
                    {context station sample 1 remove} {rename [context station] {}}
                    {context sample create 0} {context sample rest 3}
                    {[context station] append t1} {[context station] remove 1}
                    {[context station] active 1} {[context station] type random}
                    {[context tech] pass append [context station]}}] }
            1 { lappend ops [pick [pick [list $::routeEdits $::splitEdits]]] }
            default { lappend ops [modelOp [expr {$depth + 1}]] }
        }
    }
    return [join $ops \n]
}

# Edits of the route of the stay a handler runs for, from its step on: the
# later steps skipped, removed, exchanged, moved or disabled, the job's spec
# matching none of the technology's.
set routeEdits {
    {set t [context tech]; for {set i [context stjob pass]} {$i <= [$t pass length]} {incr i} {$t pass $i skip 1}}
    {set t [context tech]; for {set i [$t pass length]} {$i > [context stjob pass]} {incr i -1} {$t pass $i remove}}
    {set t [context tech]; $t pass exchange [context stjob pass] [$t pass length]}
    {set t [context tech]; $t pass exchange [expr {[context stjob pass] + 1}] [$t pass length]}
    {set t [context tech]; $t pass move [context stjob pass] [$t pass length]}
    {[context tech] pass [expr {[context stjob pass] + 1}] enable 0}
    {[context job] spec none}
}
# Edits of what a split and its merge count, at times while the job (or its
# parent) is being split.
set splitEdits {
    {context stjob splitted 0} {context stjob splitted 1} {context stjob split 0}
    {context stjob split 2} {context stjob quantity 3} {context stjob size 0.5}
    {[context job] quantity 2} {[context job] quantity 5} {[context job] size 2}
    {context stjob rest split 0}
}

# A leave check at the stations of job j, or an entry check of the
# technology of its first stay, that edits the route of the stay it checks;
# then a few steps.
proc routeEditOp {j} {
    set cond "\[catch {[pick $::routeEdits]}\] || [pick {1 1 0}]"
    if {[r 2]} {
        set on "\[$j station\]"
        set event leave
    } else {
        set on "\[list \[$j station 1 tech\]\]"
        set event enter
    }
    # a procedure of its own: handlers that run the same operation while it
    # steps would share its variables at global level
    string map [list @ON@ $on @EVENT@ $event @COND@ [list $cond]] {apply {{} {
        foreach o @ON@ {
            catch {$o check @EVENT@ id h1}
            catch {$o check @EVENT@ id h1 condition @COND@}
        }
        step; step; step
    }}}
}

# Steps (a few at most) until some stay is being split (its splitted value
# not 0), then a split edit of each such stay, of its job and of the job's
# parts.
proc splitEditOp {} {
    set edit [pick {{splitted 0} {splitted 1} {split 0} {split 2} {quantity 3} {size 0.5}}]
    set jobEdit [pick {{quantity 2} {quantity 5} {size 2}}]
    string map [list @EDIT@ $edit @JOBEDIT@ $jobEdit] {apply {{} {
        for {set n 0} {$n < 20} {incr n} {
            set found 0
            foreach s [concat [machine used] [queue used]] {
                for {set i 1} {$i <= [$s length]} {incr i} {
                    if {[$s job $i splitted] == 0} continue
                    set found 1
                    catch {$s job $i @EDIT@}
                    set j [lindex [$s job] $i-1]
                    foreach p [concat $j [$j children]] { catch {$p @JOBEDIT@} }
                }
            }
            if {$found} break
            step
        }
    }}}
}

# A check or after handler of a station or technology.
proc handlerOp {depth} {
    if {$depth > 1} { return [list [aStation] after enter clear] }
    set script [handlerScript $depth]
    if {[r 5] == 0} {
        # a create check or after-create handler of the source
        set obj f1
        set kind [pick {check after}]
        set event [pick {create cr}]
    } elseif {[r 3] == 0} {
        # a branch or a technology, converted or not
        set obj [pick [concat $::techs $::techs b1 b2]]
        set kind [pick {check after}]
        set event enter
    } else {
        set obj [aStation]
        set kind [pick {check after after}]
        set event [expr {$kind eq "check" ? [pick {enter leave supply insetup}]
                         : [pick {enter leave ready forward block unblock supply insetup setup}]}]
    }
    # a leave or entry check editing the route of the stay under transfer, or
    # a handler changing what a split counts, alone
    if {[r 2] == 0} {
        set script [pick [expr {$kind eq "check" ? $::routeEdits : $::splitEdits}]]
    }
    # a check supply handler placing its job runs once per stay of the job at
    # every scan: the stays double with each step (the model's own growth)
    if {$kind eq "check" && $event eq "supply"} {
        set script [pick {{context job} {context stjob stack {}} {context job del} {watch}}]
    }
    # a check handler making a sample runs once per sample at every create
    # scan (the samples' entry and create checks): the samples double with
    # each step (the model's own growth)
    if {$kind eq "check" && [regexp {\msample +(append|\{insert|-station|[tb][0-9])} $script]} {
        set script {context job}
    }
    if {$kind eq "check"} {
        set cond "\[catch {$script}\] || [pick {1 0 1}]"
        if {[r 4] == 0} { set cond "\[$script\] ne {}" }
    } else {
        set cond [expr {[r 3] ? "catch {$script}" : $script}]
    }
    set id h[r 2]
    return "[list $obj $kind $event id $id]; [list $obj $kind $event id $id condition $cond]"
}

proc sequence {seed count} {
    expr {srand($seed)}
    set ops {}
    foreach a $::setups { lappend ops {*}[makeSetup $a] }
    foreach s $::stations { lappend ops {*}[makeStation $s] }
    foreach t $::techs { lappend ops {*}[makeTech $t] }
    lappend ops {*}[makeBranches]
    foreach j $::jobs { lappend ops {*}[makeJob $j] }
    lappend ops {*}[makeSource f1]
    lappend ops {*}[makeCalendar]
    lappend ops {*}[makeCosts]
    for {set i 0} {$i < $count} {incr i} {
        lappend ops [modelOp 0]
    }
    return $ops
}
