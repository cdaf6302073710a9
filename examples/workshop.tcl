# A small workshop: three orders pass a saw and a drill, each machine behind
# its own buffer, and end in the store. The operation times are fixed, so
# every run tells the same story.
package require Tav

machine create saw
machine create drill
queue create sawBuffer
queue create drillBuffer
queue create store

tech create bracket
foreach {station seconds} {sawBuffer 0 saw 40 drillBuffer 0 drill 25 store 0} {
    bracket pass append $station
    bracket pass [bracket pass length] time $seconds
}
foreach order {o1 o2 o3} {
    job create $order
    $order place bracket 1
}
tav

# What happened at each station, read from the event log.
set happened {}
for {set i 1} {$i <= [log length]} {incr i} {
    lassign [log {type date station job} $i] type date station job
    switch $type {
        init {if {$job ne ""} {dict lappend happened $station "$job waits at $date"}}
        enter {dict lappend happened $station "$job in at $date"}
        leave {dict lappend happened $station "$job out at $date"}
    }
}
foreach station {sawBuffer saw drillBuffer drill store} {
    puts "$station: [join [dict get $happened $station] {, }]"
}
foreach entry [dict get $happened store] {
    lassign $entry order - - date
    puts "$order: flow time [expr {$date - [$order date enter]}] s"
}
puts "[tavan events] events, model time [watch] s"
