# Checks the export table of the engine's Windows DLL: the package entries and
# is_space are there, and nothing outside the engine's API (the namespace tav
# and the package entries) is, apart from the type information of the
# standard exceptions the API throws.
#   cmake -DOBJDUMP=... -DDLL=... -P exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
string(REGEX REPLACE "\n\n.*" "" table "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[^ \t\n]+\n" names "${table}\n")
list(TRANSFORM names STRIP)
list(LENGTH names count)
foreach(required Tav_Init Tav_SafeInit _ZN3tav8is_spaceEi)
  if(NOT required IN_LIST names)
    message(FATAL_ERROR "${DLL} does not export ${required}")
  endif()
endforeach()
set(foreign)
foreach(name ${names})
  if(NOT name MATCHES "^(Tav_(Safe)?Init|_Z.*N3tav.*|_ZT[IS]St[0-9]+[a-z_]+)$")
    list(APPEND foreign ${name})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${DLL} exports names outside the API: ${foreign}")
endif()
message(STATUS "${count} names exported")
