# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when PROGRAM loads the video libraries at start: they and what they pull in are loaded
# only when the first time-lapse is made.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
if(libraries MATCHES "libav(codec|format|util)|libswscale")
  message(FATAL_ERROR "${PROGRAM} loads the video libraries at start:\n${libraries}")
endif()
if(NOT libraries MATCHES "libQt6Widgets")
  message(FATAL_ERROR "ldd shows no window library for ${PROGRAM}:\n${libraries}")
endif()
