# Runs the benchmark once and checks its exit status and output; no timing.
#   cmake -DBENCH=path -DARGS="arguments" -DSTATUS=n [-DSTDOUT=regex]...
#         [-DNOT_STDOUT=regex]... [-DSTDERR=regex] -P check_run.cmake
# STDOUT holds regular expressions separated by "|||", each of which must match;
# NOT_STDOUT the same, none of which may match.
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${BENCH}" ${arguments}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "mavik-bench ${ARGS}: status ${status}, expected ${STATUS}\n${out}\n${err}")
endif()
if(DEFINED STDOUT)
  string(REPLACE "|||" ";" patterns "${STDOUT}")
  foreach(pattern IN LISTS patterns)
    if(NOT out MATCHES "${pattern}")
      message(FATAL_ERROR "mavik-bench ${ARGS}: no output line matches '${pattern}'\n${out}")
    endif()
  endforeach()
endif()
if(DEFINED NOT_STDOUT)
  string(REPLACE "|||" ";" patterns "${NOT_STDOUT}")
  foreach(pattern IN LISTS patterns)
    if(out MATCHES "${pattern}")
      message(FATAL_ERROR "mavik-bench ${ARGS}: output matches '${pattern}'\n${out}")
    endif()
  endforeach()
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "mavik-bench ${ARGS}: standard error does not match '${STDERR}'\n${err}")
endif()
