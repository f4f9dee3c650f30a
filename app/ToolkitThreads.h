// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace skrivel {

// Under a limit on the user's processes and threads the toolkit's own threads must come before
// ours: its window-system bus, then the pool it paints with, started now and kept for good.
// Called once the application object stands. False, with the reason on the error output, when
// the limit leaves the window system no thread, rather than waiting for ever for one.
bool StartToolkitThreads();

} // namespace skrivel
