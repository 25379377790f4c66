# Writes the example files of the package: runs make-sample-bbs into a
# scratch folder (made afresh, since it never overwrites a file) and copies
# the named files of its work folder, byte for byte, to OUTPUT.
#   cmake -DMAKE_SAMPLE_BBS=... -DSCRATCH=... -DOUTPUT=... -DFILES=a;b -P write_examples.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${MAKE_SAMPLE_BBS} ${SCRATCH}/drive-c ${SCRATCH}/work
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-sample-bbs failed: ${status}")
endif()
file(MAKE_DIRECTORY ${OUTPUT})
foreach(name ${FILES})
  if(NOT EXISTS ${SCRATCH}/work/${name})
    message(FATAL_ERROR "make-sample-bbs wrote no ${name}")
  endif()
  file(COPY_FILE ${SCRATCH}/work/${name} ${OUTPUT}/${name})
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
