# The word tables of the engine's commands, as the completeness test of the
# manual reads them, and the page of doc/ that documents each.
#
# Most tables are read from the engine itself: a probe calls a command with
# the unknown word ZzZ where the table is looked up, and Tcl's bad-word
# message lists the table ("bad option "ZzZ": must be a, b, or c"). Tables
# that are looked up quietly (an unknown word means something else there)
# are read from the engine's source by their name. A scan of the source then
# checks that every table of words there is read one way or the other.

# A model with one object of every kind, each in a state where its nested
# words can be reached: a job at machine m wanting a setup of su, a down of
# m, a technology t with a spec, a branch b, a need network n, a source r
# with a sample on a stack, a child job, and the other kinds.
set docFixture {
    set argv {}
    package require Tav
    machine create m
    queue create q
    setup create su
    su variable {list red}
    m setup append su
    tech create t
    t pass append q
    t pass append m
    t spec append A
    job create j
    j spec A
    j enter t 2
    job create child
    child parent job j
    m down id d
    branch create b
    b append t
    tech create u
    u pass append q
    b append u
    need create n
    n append t
    src create r
    job create tj
    r sample append tj
    # a sample with a route: made at the source q_src of the step's station
    tj sample t 1
    shift create sh
    plan create pl
    clk create c
    distrib create d
    cost create co
    method create me
    ev create e
    comment create cm
    model create mo
    m check enter id h
    r check create id h
    t check enter id h
    b check enter id h
}

# Probes: the page, the command path as the failure names it (S a station,
# I and K positions, J a job, T a technology, B a branch, R a source), and the
# call with @ where the unknown word goes.
set docProbes {
    machine.md {machine}                       {machine @}
    machine.md {queue}                         {queue @}
    machine.md {S}                             {m @}
    machine.md {S input}                       {}
    machine.md {S output}                      {m output @}
    machine.md {S rest}                        {m rest @}
    machine.md {S load}                        {m load @}
    machine.md {S length}                      {m length @}
    machine.md {S space}                       {m space @}
    machine.md {S unit}                        {m unit @}
    machine.md {S distrib}                     {m distrib @}
    machine.md {S state}                       {m state @}
    machine.md {S check}                       {m check @}
    machine.md {S after}                       {m after @}
    machine.md {S check enter}                 {m check enter @}
    machine.md {S check enter id NAME}            {m check enter id h @}
    machine.md {S events}                      {m events @}
    machine.md {S date}                        {m date @}
    machine.md {S adjust}                      {m adjust @}
    machine.md {S job}                         {m job @}
    machine.md {S job I}                       {m job 1 @}
    machine.md {S job I rest}                  {m job 1 rest @}
    machine.md {S job I date}                  {m job 1 date @}
    machine.md {S job I state}                 {m job 1 state @}
    machine.md {S job I stack}                 {m job 1 stack @ x}
    machine.md {S job I stack K}               {m job 1 stack 1 @}
    machine.md {S job I setup K}               {m job 1 setup 1 @}
    machine.md {S job I setup K required}      {m job 1 setup 1 required @}
    machine.md {S down}                        {m down @}
    machine.md {S down id NAME}                {m down id d @}
    machine.md {S down id NAME lock}           {m down id d lock @}
    machine.md {S down id NAME trigger}        {m down id d trigger @}
    machine.md {S down id NAME delay}          {m down id d delay @ 1}
    machine.md {S down history}                {m down history @}
    machine.md {S cval}                        {m cval @}
    machine.md {S cval I}                      {m cval all @}
    machine.md {S cval I on}                   {m cval all on @}
    machine.md {S cval I count}                {m cval all count @}
    machine.md {S cval I busy}                 {m cval all busy @}
    machine.md {S setup}                       {m setup @}
    machine.md {S setup operator}              {m setup operator @}
    machine.md {S setup K}                     {m setup 1 @}
    machine.md {S setup K required}            {m setup 1 required @}
    machine.md {S sample}                      {m sample @}
    machine.md {context}                       {m :: context @}
    setup.md   {setup}                         {setup @}
    setup.md   {SU}                            {su @}
    setup.md   {SU state}                      {}
    setup.md   {SU minstatetime type}          {su minstatetime type @}
    setup.md   {SU clear}                      {su clear @}
    job.md     {job}                           {job @}
    job.md     {job count}                     {job count @}
    job.md     {J}                             {j @}
    job.md     {J state}                       {j state @}
    job.md     {J date}                        {j date @}
    job.md     {J ctime}                       {j ctime @}
    job.md     {J ctime I}                     {j ctime all @}
    job.md     {J ctime I machine}             {j ctime all machine @}
    job.md     {J tag}                         {j tag @}
    job.md     {J station}                     {j station @}
    job.md     {J station I}                   {j station 1 @}
    job.md     {J children}                    {j children @}
    job.md     {J children I}                  {j children 1 @}
    job.md     {J parent}                      {child parent @}
    tech.md    {tech}                          {tech @}
    tech.md    {T}                             {t @}
    tech.md    {T pass}                        {t pass @}
    tech.md    {T pass I}                      {t pass 1 @}
    tech.md    {T pass I distrib}              {t pass 1 distrib @}
    tech.md    {T pass I distrib busy}         {t pass 1 distrib busy @}
    tech.md    {T pass I next}                 {t pass 1 next @ j}
    tech.md    {T pass I split unit}           {t pass 1 split unit @}
    tech.md    {T pass I merge unit}           {t pass 1 merge unit @}
    tech.md    {T pass I merge}                {t pass 1 merge @ x}
    tech.md    {T pass I spec S}               {t pass 1 spec A @}
    tech.md    {T spec S}                      {t spec A @}
    tech.md    {T check}                       {t check @}
    tech.md    {T after}                       {t after @}
    tech.md    {T check enter}                 {t check enter @}
    tech.md    {T check enter id NAME}            {t check enter id h @}
    tech.md    {T events}                      {t events @}
    branch.md  {branch}                        {branch @}
    branch.md  {B}                             {b @}
    branch.md  {B parallel}                    {b parallel @}
    branch.md  {B pass}                        {b pass @}
    branch.md  {B pass I}                      {b pass 1 @}
    branch.md  {B check}                       {b check @}
    branch.md  {B after}                       {b after @}
    branch.md  {B check enter}                 {b check enter @}
    branch.md  {B check enter id NAME}            {b check enter id h @}
    branch.md  {B events}                      {b events @}
    need.md    {need}                          {need @}
    need.md    {N}                             {n @}
    need.md    {N operator}                    {n operator @}
    src.md     {src}                           {src @}
    src.md     {R}                             {r @}
    src.md     {R sample}                      {r sample @}
    src.md     {R sample I}                    {r sample 1 @}
    src.md     {R check}                       {r check @}
    src.md     {R after}                       {r after @}
    src.md     {R check create}                {r check create @}
    src.md     {R check create id NAME}           {r check create id h @}
    src.md     {R events}                      {r events @}
    shift.md   {shift}                         {shift @}
    shift.md   {SH}                            {sh @}
    plan.md    {plan}                          {plan @}
    plan.md    {P}                             {pl @}
    clk.md     {clk}                           {clk @}
    clk.md     {C}                             {c @}
    distrib.md {distrib}                       {distrib @}
    distrib.md {D}                             {d @}
    distrib.md {D type}                        {d type @}
    cost.md    {cost}                          {cost @}
    cost.md    {CO}                            {co @}
    cost.md    {CO type}                       {co type @}
    cost.md    {CO clear}                      {co clear @}
    method.md  {method}                        {method @}
    method.md  {ME}                            {me @}
    ev.md      {ev}                            {ev @}
    ev.md      {E}                             {e @}
    comment.md {comment}                       {comment @}
    comment.md {CM}                            {cm @}
    model.md   {model}                         {model @}
    model.md   {MO}                            {mo @}
    model.md   {init}                          {init @}
    model.md   {model save FILE}               {model save x -@}
    model.md   {MO backup}                     {mo backup -@}
    log.md     {log}                           {log @}
    log.md     {log info}                      {log info @}
    run.md     {tav}                           {tav @}
    run.md     {testmode}                      {testmode @}
    run.md     {tavan}                         {tavan @}
    run.md     {tavan tav}                     {tavan tav @}
    dates.md   {date words}                    {stop @ 1}
    dates.md   {Inf}                           {=list Inf}
    README.md  {event types}                   {me type @}
    shells.md  {shells}                        {=list tavcon tavwin}
    lpbind.md  {commands}                      {=lpbindLoad; lsort [info commands glp_*]}
    lpbind.md  {IOCP}                          {lpbindLoad; [glp_iocp] @}
}

# Tables looked up quietly, read from the engine's source: the page, the
# path, the file under tcl/ and the table's name.
set docSourceTables {
    README.md  {input strategies}              cconv.cpp  kInputWords
    README.md  {transfer statuses}             cconv.cpp  kTransferWords
    README.md  {station states}                cconv.cpp  kStationStates
    README.md  {station job phases}            cconv.cpp  kStationJobStates
    README.md  {object types}                  cconv.cpp  words
    machine.md {S input}                       cconv.cpp  kInputWords
    machine.md {S state}                       cconv.cpp  kStationStates
    machine.md {S distrib busy}                cstation.cpp kBusyKinds
    machine.md {S down history}                cstdown.cpp pair
    machine.md {S cval I count KIND}           cstmonitor.cpp kRate
    machine.md {S cval I STATE (older forms)}  cstmonitor.cpp kOldLoads
    machine.md {S job I setup}                 csetup.cpp kWords
    machine.md {S job I state busy}            cconv.cpp  kStationJobStates
    machine.md {context match}                 ccontext.cpp kMatchOptions
    setup.md   {SU state}                      cconv.cpp  kStationJobStates
    setup.md   {SU time|limit}                 csetup.cpp kRemove
    job.md     {J check|enter|place}           cjob.cpp   kPlaceOptions
    job.md     {J sample}                      cjob.cpp   kSampleOptions
    tech.md    {T pass I split}                ctech.cpp  kSplitWords
    tech.md    {T spec}                        ctech.cpp  kSpecListWords
    branch.md  {B type}                        cbranch.cpp kTypeWords
    branch.md  {B type}                        cconv.cpp  kBranchWords
    branch.md  {B parallel min|max}            cbranch.cpp kWords
    src.md     {R sample I stack}              cstjob.cpp kStackWords
    shift.md   {SH get}                        cshift.cpp options
    shift.md   {SH type}                       cshift.cpp kTypeWord
    cost.md    {standard cost objects}         ccost.cpp  kStandardCosts
    log.md     {log FIELDS}                    clog.cpp   kQuery
    log.md     {log (last is not in its message)} clog.cpp kLogWords
    import.md  {import|parse}                  cimport.cpp kImportOptions
    lpbind.md  {glp_set_obj_dir}               ../lpbind/convert.cpp dirWords
    lpbind.md  {glp_set_col_kind}              ../lpbind/convert.cpp kindWords
    lpbind.md  {glp_set_row_bnds|col_bnds}     ../lpbind/convert.cpp boundsWords
    lpbind.md  {glp_scale_prob}                ../lpbind/convert.cpp scaleWords
    lpbind.md  {IOCP msg_lev}                  ../lpbind/convert.cpp msgLevWords
    lpbind.md  {IOCP br_tech}                  ../lpbind/convert.cpp brTechWords
    lpbind.md  {IOCP bt_tech}                  ../lpbind/convert.cpp btTechWords
    lpbind.md  {IOCP pp_tech}                  ../lpbind/convert.cpp ppTechWords
    lpbind.md  {IOCP switches}                 ../lpbind/convert.cpp switchWords
}

# The page of every command the package makes.
set docCommandPages {
    machine machine.md  queue machine.md  setup setup.md  job job.md  tech tech.md
    branch branch.md  need need.md  src src.md  shift shift.md  plan plan.md  clk clk.md
    distrib distrib.md  cost cost.md  method method.md  ev ev.md  lastev ev.md
    comment comment.md  model model.md  init model.md  RC model.md  log log.md
    tav run.md  step run.md  s run.md  interrupt run.md  testmode run.md  tavan run.md
    start run.md  stop run.md  watch run.md  delta run.md  jobprio run.md  count run.md
    clockscan dates.md  import import.md  parse import.md
}

# The pages the manual must have.
set docRequiredPages {
    guide.md reference/README.md reference/machine.md reference/job.md reference/tech.md
    reference/branch.md reference/need.md reference/src.md reference/shift.md
    reference/plan.md reference/clk.md reference/setup.md reference/distrib.md
    reference/cost.md reference/method.md reference/ev.md reference/comment.md
    reference/model.md reference/log.md reference/run.md reference/dates.md
    reference/import.md reference/shells.md reference/lpbind.md
}

# The words a class's `property` takes besides the property's name: the types
# (from the source) and -del.
set docPropertyWords {cproperty.cpp kTypeWords -del}

# Tables of the source that hold no words of a command: their reason.
set docNotWords {
    cbranch.cpp:kReportedAdmins     {the registries `branch test` reports}
    ctech.cpp:kPassUsage            {usage texts}
    cdate.cpp:held                  {the command that reads date texts}
    cmodel.cpp:kinds                {file extensions}
    csave.cpp:kExtensions           {file extensions}
    csave.cpp:ext                   {file extensions}
    cwriters.cpp:dates              {writer's word pairs, read as job words}
    cwriters.cpp:stochs             {writer's word pairs, read as step and station words}
    cwriters.cpp:bounds             {writer's word list, read as setup words}
}
