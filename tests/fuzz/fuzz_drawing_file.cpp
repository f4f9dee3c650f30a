// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes into the drawing file reader: it either refuses them with its error or gives a
// drawing that writes and reads back the same. The sanitizers and libFuzzer's malloc limit catch
// the rest (a count that makes it reach for memory the bytes do not back).
#include "output/DrawingFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Without the checksums the fuzzer's changes reach the parsing behind them.
    for (const bool checkSums : {false, true}) {
        try {
            const skrivel::TDrawingDocument doc = skrivel::DecodeDrawing(bytes, checkSums);
            const QByteArray again = skrivel::EncodeDrawing(doc);
            if (skrivel::EncodeDrawing(skrivel::DecodeDrawing(again)) != again) __builtin_trap();
        } catch (const skrivel::EDrawingFileError&) {
        }
    }
    return 0;
}
