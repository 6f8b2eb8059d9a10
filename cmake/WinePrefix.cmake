# The Wine prefix of the cross build's tests, named by $ENV{WINEPREFIX} (never the user's ~/.wine).
#   cmake -DACTION=start -P WinePrefix.cmake   creates the prefix once (a few seconds) and starts a Wine
#                                              server with the system's background processes, which then
#                                              stay up between tests;
#   cmake -DACTION=stop -P WinePrefix.cmake    ends them.
# The background processes are started here with their output sent to a log file: a Wine process that a
# test started first would keep that test's output pipe open, and CTest would wait for it.
if(NOT DEFINED ENV{WINEPREFIX} OR "$ENV{WINEPREFIX}" STREQUAL "")
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
set(log "$ENV{WINEPREFIX}.log")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}); see ${log}")
  endif()
endfunction()

if(ACTION STREQUAL "start")
  if(NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
    run(wineboot --init)
    run(wineserver --wait)
  endif()
  # Lingers for a minute after the last Wine process, should the stop step never run.
  run(wineserver --persistent=60)
  run(wineboot)
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND wineserver --kill)
  execute_process(COMMAND wineserver --wait)
else()
  message(FATAL_ERROR "ACTION must be start or stop")
endif()
