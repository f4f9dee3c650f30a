// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace skrivel {

// Shows the hourglass over the whole application while alive and restores what showed before,
// also when the work in between throws. Does nothing where there is no GUI application.
class THourGlass {
public:
    THourGlass();
    ~THourGlass();
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    bool shown_ = false;
};

} // namespace skrivel
