# tavtcl pulls in tavcore through its own run path; both share one symbol scope.
package ifneeded Tav 3.4 [list load [file join $dir libtavtcl[info sharedlibextension]] Tav]
