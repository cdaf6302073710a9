# Runs every test file of this folder in one tclsh (CTest runs them one by one).
package require tcltest 2.5
::tcltest::configure -testdir [file dirname [file normalize [info script]]] {*}$argv
::tcltest::runAllTests
