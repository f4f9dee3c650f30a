// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace skrivel {

// Where the program keeps what it has not been asked to save: $XDG_STATE_HOME/skrivel2, or
// ~/.local/state/skrivel2.
QString StateFolder();

// Makes the folder, or tightens an existing one, so that only its owner may enter it (0700):
// it holds unsaved drawings. False when it cannot be made.
bool MakePrivateFolder(const QString& folder);

} // namespace skrivel
