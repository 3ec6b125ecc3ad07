# music/make-sonido.sh makes the committed sample again, byte for byte: two
# runs into fresh folders give the same file, and it is music/sonido.ogg.
# Run with cmake -DSCRIPT=... -DSAMPLE=... -DWORK_DIR=... -P.
foreach(variable SCRIPT SAMPLE WORK_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(made "")
foreach(run first second)
    set(folder ${WORK_DIR}/${run})
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${SCRIPT} ${folder} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${SCRIPT} ${folder} failed: ${status}")
    endif()
    if(NOT EXISTS ${folder}/sonido.ogg)
        message(FATAL_ERROR "${SCRIPT} ${folder} made no ${folder}/sonido.ogg")
    endif()
    list(APPEND made ${folder}/sonido.ogg)
endforeach()

list(GET made 0 first)
list(GET made 1 second)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
                RESULT_VARIABLE differ)
if(differ)
    message(FATAL_ERROR "two runs of ${SCRIPT} made different files: ${first} and ${second}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${SAMPLE}
                RESULT_VARIABLE differ)
if(differ)
    message(FATAL_ERROR "${SCRIPT} makes ${first}, which is not ${SAMPLE}: "
                        "run the script and commit the sample it makes")
endif()
message(STATUS "${SCRIPT} made ${SAMPLE} again, twice")
