# The user's manual as the doc tests read it: its pages, their fenced code
# blocks, and the words their code shows.
#
# A fenced block's info string says what it is:
#   tcl            runs in a fresh interpreter of the test shell
#   tcl continue   runs in the interpreter of the page's previous runnable block
#   tcl norun      shown only
#   output         what the runnable block right above it (only blank lines
#                  between) prints
#   text           usage lines and fragments

set docDir [file join $::env(TAV_SOURCE_DIR) doc]

set docInfoStrings {tcl {tcl continue} {tcl norun} output text}

# The pages of doc/ and of its folders, as paths relative to it: each
# folder's own pages before those of its subfolders.
proc docPages {{dir ""}} {
    set here [file join $::docDir $dir]
    set pages {}
    foreach f [lsort [glob -nocomplain -types f -directory $here *.md]] {
        lappend pages [string trimleft [file join $dir [file tail $f]] /]
    }
    foreach d [lsort [glob -nocomplain -types d -directory $here *]] {
        lappend pages {*}[docPages [string trimleft [file join $dir [file tail $d]] /]]
    }
    return $pages
}

proc readPage {page} {
    set f [open [file join $::docDir $page]]
    fconfigure $f -encoding utf-8
    set text [read $f]
    close $f
    return $text
}

# The fenced blocks of a page's text, in order: dicts of info (the info
# string, blanks collapsed), text, first (line of the opening fence) and last
# (line of the closing fence). An unclosed block runs to the end.
proc fencedBlocks {text} {
    set blocks {}
    set open 0
    set n 0
    foreach line [split $text \n] {
        incr n
        if {!$open} {
            if {[regexp {^( *)(```+|~~~+)\s*(.*?)\s*$} $line -> indent fence info]} {
                set open 1
                set block [dict create info [regsub -all {\s+} $info " "] first $n]
                set body {}
            }
            continue
        }
        set c [string index $fence 0]
        if {[regexp "^ *(\\$c{[string length $fence],})\\s*\$" $line]} {
            set open 0
            dict set block text [join $body \n]
            dict set block last $n
            lappend blocks $block
            continue
        }
        # the opening fence's indentation is not part of the code
        regsub "^ {0,[string length $indent]}" $line {} line
        lappend body $line
    }
    if {$open} {
        dict set block text [join $body \n]
        dict set block last $n
        lappend blocks $block
    }
    return $blocks
}

# The runnable examples of a page's text, each a dict of line (its opening
# fence), continue (1 for `tcl continue`), script, and output (the expected
# text) when an output block follows it. Faults of the blocks' layout go to
# the variable named by faultsVar, one line each.
proc pageExamples {text faultsVar} {
    upvar 1 $faultsVar faults
    set faults {}
    set lines [split $text \n]
    set examples {}
    set previous {}
    foreach block [fencedBlocks $text] {
        set info [dict get $block info]
        set at [dict get $block first]
        if {$info ni $::docInfoStrings} {
            lappend faults "line $at: info string \"$info\" is none of: [join $::docInfoStrings {, }]"
        }
        switch -- $info {
            tcl - {tcl continue} {
                if {$info eq "tcl continue" && ![llength $examples]} {
                    lappend faults "line $at: `tcl continue` with no runnable block before it"
                }
                lappend examples [dict create line $at continue [expr {$info ne "tcl"}] \
                                      script [dict get $block text]]
            }
            output {
                # only blank lines between the runnable block and its output
                set follows [expr {$previous ne {} && [dict get $previous info] in {tcl {tcl continue}}}]
                if {$follows} {
                    set between [lrange $lines [dict get $previous last] [expr {$at - 2}]]
                    set follows [expr {[string trim [join $between ""]] eq ""}]
                }
                if {!$follows} {
                    lappend faults "line $at: output block not directly after a runnable block"
                } else {
                    set example [lindex $examples end]
                    dict set example output [dict get $block text]
                    lset examples end $example
                }
            }
        }
        set previous $block
    }
    return $examples
}

# Text compared as output: trailing blanks of each line and trailing empty
# lines dropped.
proc normalOutput {text} {
    set lines {}
    foreach line [split $text \n] {lappend lines [string trimright $line " \t\r"]}
    while {[llength $lines] && [lindex $lines end] eq ""} {set lines [lrange $lines 0 end-1]}
    join $lines \n
}

# The words a page shows as code: the tokens of its inline code spans and of
# its fenced blocks, split at blanks and at Tcl's and usage lines' syntax
# characters. Returns a dict with the words as keys.
proc codeWords {text} {
    set code {}
    foreach block [fencedBlocks $text] {lappend code [dict get $block text]}
    # inline spans outside the fenced blocks: blank out the blocks first
    set prose {}
    set inBlock 0
    foreach line [split $text \n] {
        if {[regexp {^ *(```|~~~)} $line]} {
            set inBlock [expr {!$inBlock}]
            continue
        }
        if {!$inBlock} {lappend prose $line}
    }
    foreach span [inlineSpans [join $prose \n]] {lappend code $span}
    set words [dict create]
    foreach piece $code {
        foreach word [split $piece " \t\n\{\}\[\]\"\$;,()?|'<>=`"] {
            if {$word ne ""} {dict set words $word 1}
        }
    }
    return $words
}

# The contents of the inline code spans of text: a run of backticks opens a
# span that the next run of the same length closes.
proc inlineSpans {text} {
    set spans {}
    set at 0
    while {[regexp -start $at -indices {`+} $text run]} {
        lassign $run from to
        set ticks [string range $text $from $to]
        set n [string length $ticks]
        # the closing run: exactly as long as the opening one
        set search [expr {$to + 1}]
        set end -1
        while {[regexp -start $search -indices {`+} $text close]} {
            lassign $close cfrom cto
            if {$cto - $cfrom + 1 == $n} {
                set end $cfrom
                break
            }
            set search [expr {$cto + 1}]
        }
        if {$end < 0} {
            set at [expr {$to + 1}]
            continue
        }
        lappend spans [string range $text [expr {$to + 1}] [expr {$end - 1}]]
        set at [expr {$end + $n}]
    }
    return $spans
}

# The text of a page outside its fenced blocks, where links and headings are
# read: the text of its inline code spans stays when spans is "keep" (a
# heading shows code), else it goes too.
proc proseText {text {spans drop}} {
    set prose {}
    set inBlock 0
    foreach line [split $text \n] {
        if {[regexp {^ *(```|~~~)} $line]} {
            set inBlock [expr {!$inBlock}]
            lappend prose ""
            continue
        }
        lappend prose [expr {$inBlock ? "" : $line}]
    }
    set prose [join $prose \n]
    foreach span [lsort -unique [inlineSpans $prose]] {
        set keep [expr {$spans eq "keep" ? $span : ""}]
        set prose [string map [list "``$span``" $keep "`$span`" $keep] $prose]
    }
    return $prose
}

# The anchors of a page's headings, as the usual Markdown renderers make them:
# lower case, punctuation dropped, blanks as hyphens; a repeated anchor gets
# -1, -2, ...
proc headingAnchors {text} {
    set anchors {}
    set seen [dict create]
    foreach line [split [proseText $text keep] \n] {
        if {![regexp {^#{1,6}\s+(.*?)\s*#*\s*$} $line -> title]} continue
        set anchor [string tolower $title]
        regsub -all {[^[:alnum:] _-]} $anchor {} anchor
        set anchor [string map {" " -} $anchor]
        if {[dict exists $seen $anchor]} {
            dict incr seen $anchor
            lappend anchors $anchor-[expr {[dict get $seen $anchor] - 1}]
        } else {
            dict set seen $anchor 1
            lappend anchors $anchor
        }
    }
    return $anchors
}

# The targets of a page's links that lead to a file of the project (not to
# a web address or a mail), in the order they appear.
proc localLinks {text} {
    set targets {}
    foreach {-> target} [regexp -all -inline {\]\(([^)\s]*)(?:\s+"[^"]*")?\)} [proseText $text]] {
        if {[regexp {^[a-z]+:} $target]} continue
        lappend targets $target
    }
    return $targets
}

# The faults of the links of the file at path (absolute): a link to a file
# that is not there, or to an anchor that none of its target's headings makes.
proc linkFaults {path} {
    set f [open $path]
    fconfigure $f -encoding utf-8
    set text [read $f]
    close $f
    set faults {}
    foreach target [localLinks $text] {
        set file [lindex [split $target #] 0]
        set anchor [string range $target [string length $file]+1 end]
        set to [expr {$file eq "" ? $path : [file normalize [file join [file dirname $path] $file]]}]
        if {![file exists $to]} {
            lappend faults "$target: no such file"
            continue
        }
        if {$anchor eq ""} continue
        if {[file extension $to] ne ".md"} {
            lappend faults "$target: an anchor in a file that is no page"
            continue
        }
        set f [open $to]
        fconfigure $f -encoding utf-8
        set anchors [headingAnchors [read $f]]
        close $f
        if {$anchor ni $anchors} {lappend faults "$target: no such heading"}
    }
    return $faults
}
