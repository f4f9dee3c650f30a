// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/CpuFeatures.h"

namespace skrivel {

// Fills one feature record in a function-local static, which C++ initialises once even when
// several threads make the first call, and returns the same record from then on.
const TCpuFeatures& CpuFeatures() {
    static const TCpuFeatures features = [] {
        TCpuFeatures f;
#if defined(__x86_64__)
        // Must precede the queries, which may run before the runtime's own constructors have.
        __builtin_cpu_init();
        f.ssse3 = __builtin_cpu_supports("ssse3");
        f.sse41 = __builtin_cpu_supports("sse4.1");
        f.pclmul = __builtin_cpu_supports("pclmul");
        f.avx2 = __builtin_cpu_supports("avx2");
        f.fma = __builtin_cpu_supports("fma");
#endif
        return f;
    }();
    return features;
}

} // namespace skrivel
