// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace skrivel {

// The context the menu entry's and the software centre's texts are translated under.
inline constexpr char kDesktopTextContext[] = "skrivel::DesktopEntry";

// The English texts of the menu entry (Name, GenericName, Comment, Keywords) and of the
// metadata (summary, the description's paragraphs and items), each as the files in data/ hold
// it with its white space run together. The build translates those files from the catalogues
// by these texts, and fails on a text that is not here.
std::span<const char* const> DesktopTexts();

} // namespace skrivel
