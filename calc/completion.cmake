# Writes the shell completion scripts of bcross-calc into DIR, as the
# program makes them: cmake -DCALC=... -DDIR=... -P completion.cmake
foreach(pair "bash;bcross-calc" "zsh;_bcross-calc" "fish;bcross-calc.fish")
  list(GET pair 0 shell)
  list(GET pair 1 file)
  execute_process(COMMAND ${CALC} completion ${shell} OUTPUT_FILE ${DIR}/${file}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bcross-calc completion ${shell} failed: ${status}")
  endif()
endforeach()
