// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints a drawing file's strokes, one a line: the first point's offset from the centre; or the
// reader's message and exit status 1.
#include "output/DrawingFile.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace skrivel;
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    try {
        const TDrawingDocument doc = LoadDrawingFromFile(QString::fromLocal8Bit(argv[1]));
        for (const TStrokeRecord& s : doc.Strokes)
            std::printf("%ld %ld\n", std::lround(s.Points[0].X), std::lround(s.Points[0].Y));
    } catch (const EDrawingFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
