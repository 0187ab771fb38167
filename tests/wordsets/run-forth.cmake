# Runs one Forth program through an engine and checks what it printed.
#   -DPROGRAM=engine -DIMAGE=image.fi -DWORKDIR=dir -DSOURCE=file.fs
#   -DEXPECTED=file.out   (the whole standard output must be this text), or
#   -DPASS=regex          (must match the output; FAIL, if given, must not)
execute_process(
  COMMAND ${PROGRAM} -i ${IMAGE} ${SOURCE}
  WORKING_DIRECTORY ${WORKDIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
  TIMEOUT 300)
set(ok TRUE)
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} want)
  if(NOT out STREQUAL want)
    set(ok FALSE)
    file(WRITE ${WORKDIR}/last-output.txt "${out}")
    execute_process(COMMAND diff -u ${EXPECTED} ${WORKDIR}/last-output.txt)
  endif()
endif()
if(DEFINED PASS AND NOT out MATCHES "${PASS}")
  set(ok FALSE)
endif()
if(DEFINED FAIL AND out MATCHES "${FAIL}")
  set(ok FALSE)
endif()
if(NOT ok)
  message("exit status: ${rc}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
  message(FATAL_ERROR "${SOURCE}: unexpected output")
endif()
