# Writes the Debian package's changelog from the project's own CHANGELOG.md,
# so that there is one changelog to keep:
#
#   cmake -DCHANGELOG=CHANGELOG.md -DOUT=changelog -DPACKAGE=zelvane
#         -DMAINTAINER="Name <address>" -DSOURCE_DIR=. -P debian_changelog.cmake
#
# Each "## VERSION (YYYY-MM-DD)" section becomes one entry for the
# distribution "unstable", and "## VERSION (unreleased)" one for
# "UNRELEASED". Every paragraph and every "- " item of a section becomes one
# "  * " item, wrapped at 78 columns. An entry is signed on its date at
# midnight UTC; an unreleased one on SOURCE_DATE_EPOCH where that is set,
# else on the time of the checkout's last commit, else now.

foreach(variable CHANGELOG OUT PACKAGE MAINTAINER SOURCE_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "debian_changelog.cmake needs -D${variable}=...")
  endif()
endforeach()

# Days from 1970-01-01 to a civil date (the proleptic Gregorian calendar).
function(days_since_1970 year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR shifted_month "${month} - 3")
  else()
    math(EXPR shifted_month "${month} + 9")
  endif()
  math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# The signature's date for a section dated `when` ("YYYY-MM-DD" or
# "unreleased"), as Debian writes it: "Sun, 13 Dec 2026 00:00:00 +0000".
function(signature_date when out)
  if(when MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    days_since_1970(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
    math(EXPR seconds "${days} * 86400")
    set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  elseif(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                    RESULT_VARIABLE status OUTPUT_VARIABLE seconds ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND seconds MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${seconds})
    endif()
  endif()
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(${out} "${date}" PARENT_SCOPE)
endfunction()

# One item, its words wrapped at 78 columns behind "  * " and "    ".
function(wrapped_item text out)
  string(REGEX REPLACE "[ \t]+" ";" words "${text}")
  set(result "  *")
  set(line_length 3)
  foreach(word IN LISTS words)
    string(LENGTH "${word}" length)
    math(EXPR after "${line_length} + 1 + ${length}")
    if(after GREATER 78 AND line_length GREATER 4)
      string(APPEND result "\n    ${word}")
      math(EXPR line_length "4 + ${length}")
    else()
      string(APPEND result " ${word}")
      set(line_length ${after})
    endif()
  endforeach()
  set(${out} "${result}\n" PARENT_SCOPE)
endfunction()

# CMake's lists are strings joined by semicolons, so the text's own stand in
# for a byte that no changelog holds until the entries are written.
string(ASCII 1 semicolon)
file(READ ${CHANGELOG} text)
string(REPLACE "\r" "" text "${text}")
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(entries "")
set(entry "")
set(item "")

# Ends the item being read, if any, as a line of the entry being written.
macro(end_item)
  if(NOT item STREQUAL "")
    wrapped_item("${item}" wrapped)
    string(APPEND entry "${wrapped}")
    set(item "")
  endif()
endmacro()

macro(end_entry)
  end_item()
  if(NOT version STREQUAL "")
    signature_date("${when}" date)
    string(APPEND entries "${PACKAGE} (${version}) ${distribution}; urgency=medium\n\n${entry}\n"
                          " -- ${MAINTAINER}  ${date}\n")
    set(entry "")
  endif()
endmacro()

set(version "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
    end_entry()
    if(NOT entries STREQUAL "")
      string(APPEND entries "\n")
    endif()
    set(version "${CMAKE_MATCH_1}")
    set(when "${CMAKE_MATCH_2}")
    if(when STREQUAL "unreleased")
      set(distribution UNRELEASED)
    elseif(when MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
      set(distribution unstable)
    else()
      message(FATAL_ERROR "${CHANGELOG}: a version's heading gives a date (YYYY-MM-DD) or 'unreleased': ${line}")
    endif()
  elseif(version STREQUAL "")
    # The title and anything else above the first version.
  elseif(line MATCHES "^- (.*)$")
    end_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]*$")
    end_item()
  else()
    string(STRIP "${line}" text)
    if(item STREQUAL "")
      set(item "${text}")
    else()
      string(APPEND item " ${text}")
    endif()
  endif()
endforeach()
end_entry()

if(entries STREQUAL "")
  message(FATAL_ERROR "${CHANGELOG} holds no '## VERSION (date)' section")
endif()
string(REPLACE "${semicolon}" ";" entries "${entries}")
file(WRITE ${OUT} "${entries}")
