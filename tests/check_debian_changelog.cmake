# The Debian changelog written from a project changelog: the fixture's
# CHANGELOG.md (a dated version, an unreleased one, semicolons, a paragraph
# and items to wrap) gives exactly its expected changelog, signed on
# SOURCE_DATE_EPOCH where no date is given.
set(ENV{SOURCE_DATE_EPOCH} 1797120000)
execute_process(COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${FIXTURE}/CHANGELOG.md -DOUT=${OUT} -DPACKAGE=zelvane
                        "-DMAINTAINER=A Packager <packager@example.invalid>" -DSOURCE_DIR=${FIXTURE}
                        -P ${SCRIPT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the changelog could not be written")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${FIXTURE}/expected RESULT_VARIABLE differs)
if(differs)
  file(READ ${OUT} written)
  message(FATAL_ERROR "${OUT} differs from ${FIXTURE}/expected:\n${written}")
endif()
