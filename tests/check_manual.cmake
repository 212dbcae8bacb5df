# Renders the manual page PAGE with every groff warning on; any warning fails.
# Its title line must name the program's VERSION, as --version shows it.
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff reports:\n${warnings}")
endif()
file(STRINGS ${PAGE} title REGEX "^\\.TH ")
string(FIND "${title}" "\"zelvane ${VERSION}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the title line does not name zelvane ${VERSION}: ${title}")
endif()
