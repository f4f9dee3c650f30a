# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds PROBE, a source that includes a Widgets header against a library that must not reach
# Widgets, and expects exactly that to fail.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PROBE}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
if(NOT failed)
  message(FATAL_ERROR "a Widgets header compiled in ${PROBE}")
endif()
if(NOT output MATCHES "QWidget: No such file")
  message(FATAL_ERROR "the probe failed for another reason:\n${output}")
endif()
