# Runs one interpreter command and checks how it ended and what it printed.
#   -DCOMMAND=a|b|c       the command line, '|' between arguments
#   -DWORKDIR=dir         its working directory
#   -DINPUT=file          optional standard input
#   -DEXPECT=regex        must match standard output and error together (\t and \n stand for a tab
#                         and a newline)
#   -DEXPECT_FAIL=1       the command must exit with a non-zero code
string(REPLACE "|" ";" cmd "${COMMAND}")
string(REPLACE "\\t" "\t" EXPECT "${EXPECT}")
string(REPLACE "\\n" "\n" EXPECT "${EXPECT}")
set(input_args)
if(INPUT)
  set(input_args INPUT_FILE ${INPUT})
endif()
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${cmd} WORKING_DIRECTORY ${WORKDIR} ${input_args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
set(all "${out}${err}")
if(EXPECT_FAIL)
  if(rc EQUAL 0)
    message(FATAL_ERROR "expected a failure, got exit code 0:\n${all}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}:\n${all}")
endif()
if(NOT all MATCHES "${EXPECT}")
  message(FATAL_ERROR "output does not match '${EXPECT}':\n${all}")
endif()
