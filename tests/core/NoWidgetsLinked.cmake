# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when PROGRAM loads the Qt Widgets library.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
if(libraries MATCHES "libQt6Widgets")
  message(FATAL_ERROR "${PROGRAM} links Qt Widgets:\n${libraries}")
endif()
if(NOT libraries MATCHES "libQt6Gui")
  message(FATAL_ERROR "ldd shows no Qt at all for ${PROGRAM}:\n${libraries}")
endif()
