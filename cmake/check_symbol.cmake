# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Fails unless the library LIBRARY defines the symbol SYMBOL, as NM lists it; run as a build step
# with cmake -P. A failure also removes LIBRARY, so that the next build checks again.
execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${LIBRARY})
  message(FATAL_ERROR "${NM} could not list ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCH "[ \t][TW] ${SYMBOL}\n" defined "${symbols}")
if(NOT defined)
  file(REMOVE ${LIBRARY})
  message(FATAL_ERROR "${LIBRARY} defines no ${SYMBOL}: cmake/options.cmake names the function by that "
                      "mangled name for the page's exceptions; give it the function's new name")
endif()
