# Shared set-up of the Tcl tests: tcltest, the package, and an exit code that
# tells CTest whether any test failed.
package require tcltest 2.5
namespace import -force ::tcltest::*
::tcltest::configure {*}$argv

package require Tav

# Runs a script in a fresh tclsh with the package path of this run; returns
# {exitcode stdout stderr}.
proc childTclsh {script {args {}}} {
    set f [::tcltest::makeFile $script child[pid][clock clicks].tcl]
    set code 0
    set err {}
    if {[catch {exec [info nameofexecutable] $f {*}$args 2>@1} out opts]} {
        set code [lindex [dict get $opts -errorcode] 2]
        if {$code eq {}} {set code 1}
    }
    file delete $f
    list $code $out
}

# Call at the end of every test file.
proc finishTests {} {
    set failed $::tcltest::numTests(Failed)
    ::tcltest::cleanupTests
    if {$failed > 0} {exit 1}
}
