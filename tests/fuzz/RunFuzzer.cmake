# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a fuzz target for a fixed number of inputs from its seed corpus. New inputs it finds go
# to a scratch folder in the build tree, never into the seeds.
#   cmake -DFUZZER=... -DSEEDS=... -DSCRATCH=... -DRUNS=... -P RunFuzzer.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -max_len=4096 -malloc_limit_mb=512 -timeout=20
          -print_final_stats=1 ${SCRATCH} ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed (${result}); the input that did it is in the working folder")
endif()
