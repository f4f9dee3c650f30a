// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Built only by a test that expects the build to fail: the core has no Widgets include path.
#include "drawing/TDrawingEngine.h"

#include <QWidget>

int probe() {
    return sizeof(QWidget);
}
