# Shared set-up of the Tcl tests: tcltest, the package, and an exit code that
# tells CTest whether any test failed.
package require tcltest 2.5
namespace import -force ::tcltest::*
::tcltest::configure {*}$argv

package require Tav

# The engine's library that `load` takes: tavtcl (which brings tavcore), on
# Windows the joined library tav.
set tavLibrary [file join $::env(TAV_BUILD_DIR) lib tav3.4 \
    [expr {$tcl_platform(platform) eq "windows" ? "tav" : "libtavtcl"}][info sharedlibextension]]

# exec, started again when the process could not be started at all: under
# wine, process creation fails now and then with "invalid argument" while the
# same command starts at once on its next try. Any other failure is the run's.
proc execChild {args} {
    for {set try 1} {1} {incr try} {
        set failed [catch {exec {*}$args} result opts]
        if {!$failed || $try >= 3 || $::tcl_platform(platform) ne "windows"
                || ![string match "couldn't execute *" $result]} break
        after 200
    }
    dict incr opts -level
    return -options $opts $result
}

# Runs a script in a fresh tclsh with the package path of this run; returns
# {exitcode stdout stderr}.
proc childTclsh {script {args {}}} {
    set f [::tcltest::makeFile $script child[pid][clock clicks].tcl]
    set code 0
    if {[catch {execChild [info nameofexecutable] $f {*}$args 2>@1} out opts]} {
        set code [lindex [dict get $opts -errorcode] 2]
        if {$code eq {}} {set code 1}
    }
    file delete $f
    list $code $out
}

# How the engine's files end their lines: as Tcl's channels do by default,
# with CR LF on Windows. Tests that read a file back to the byte take that
# line end off and keep every other CR.
set fileLineEnd [expr {$tcl_platform(platform) eq "windows" ? "crlf" : "lf"}]

# A file name as the engine gives it back after Tcl's file-name translation
# (on Windows with backslashes).
proc native {path} {
    file nativename $path
}

# Tcl's own message for a text that is no integer, as the engine passes it on
# (Tcl on Windows quotes only the first 50 characters of the text).
proc intError {text} {
    catch {string repeat x $text} message
    return $message
}

# Call at the end of every test file.
proc finishTests {} {
    set failed $::tcltest::numTests(Failed)
    ::tcltest::cleanupTests
    if {$failed > 0} {exit 1}
}

# lpbind: loads the GLPK binding of this build into the interpreter.
proc lpbindLoad {} {
    load [file join $::env(TAV_BUILD_DIR) lib lpbind1.0 liblpbind[info sharedlibextension]] Lpbind
}

# lpbind: runs script in a fresh tclsh that has loaded the binding and made
# the problem $P (2 rows, 3 columns) and the block $I (GLPK's defaults,
# quiet, presolver on); returns {exitcode output}.
proc lpbindChild {script} {
    set lib [file join $::env(TAV_BUILD_DIR) lib lpbind1.0 liblpbind[info sharedlibextension]]
    childTclsh [string map [list @LIB@ [list $lib] @SCRIPT@ $script] {
        load @LIB@ Lpbind
        set P [glp_create_prob]
        glp_add_rows $P 2
        glp_add_cols $P 3
        set I [glp_iocp]
        glp_init_iocp $I
        $I msg_lev GLP_MSG_OFF
        $I presolve GLP_ON
        @SCRIPT@
    }]
}
