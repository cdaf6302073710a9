# A first look at the engine: a note on the model, its time frame and the
# distribution of a processing time.
package require Tav
puts "Tav $tav_patchLevel (build $tav_build)"

comment create about
about name {Lathe cell, one week}
stop in 604800
puts "model: [about name], runs until second [stop]"

distrib create lathe
lathe type normal
lathe pars {600 60}
set draws [lathe calc 1.0 1000]
set mean [expr {[tcl::mathop::+ {*}$draws] / [llength $draws]}]
puts "lathe: [lathe type] [lathe pars], mean of 1000 draws [format %.0f $mean] s"
