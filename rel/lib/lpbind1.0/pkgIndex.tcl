# lpbind: the GLPK binding; a Tcl extension of its own, loaded on request.
package ifneeded Lpbind 1.0 [list load [file join $dir liblpbind[info sharedlibextension]] Lpbind]
