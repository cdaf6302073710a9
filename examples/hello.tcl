# Loads the engine and reports its version.
package require Tav
puts "Tav $tav_patchLevel (build $tav_build)"
