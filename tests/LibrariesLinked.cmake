# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when PROGRAM loads at start a library matching FORBIDDEN, or none matching REQUIRED
# (which shows that ldd read it at all).
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
if(libraries MATCHES "${FORBIDDEN}")
  message(FATAL_ERROR "${PROGRAM} loads ${FORBIDDEN} at start:\n${libraries}")
endif()
if(NOT libraries MATCHES "${REQUIRED}")
  message(FATAL_ERROR "ldd shows no ${REQUIRED} for ${PROGRAM}:\n${libraries}")
endif()
