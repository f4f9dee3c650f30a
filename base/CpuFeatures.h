// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace skrivel {

// What the processor can do, asked once at the first call: every vector path is chosen by this
// check at run time, never by a load-time resolver, which would run before a sanitizer's
// runtime is up. Off the x86-64 build every feature reads false.
struct TCpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool pclmul = false;
    bool avx2 = false;
    bool fma = false;
};

const TCpuFeatures& CpuFeatures();

} // namespace skrivel
