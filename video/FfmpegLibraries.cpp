// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/FfmpegLibraries.h"

#include "base/Exceptions.h"

#include <QString>

#include <dlfcn.h>

#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/macros.h>
}

namespace skrivel {

namespace {

struct TLoaded {
    TFfmpeg Functions;
    QString Error; // empty when every function was found
};

TLoaded Load() {
    TLoaded loaded;
    // The versions the program was built against, by their sonames.
    const char* const names[] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                 "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                                 "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                 "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
    std::vector<void*> handles;
    for (const char* name : names) {
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.Error = QString::fromLocal8Bit(::dlerror());
            return loaded;
        }
        handles.push_back(handle); // kept for the rest of the run
    }
    const auto find = [&](const char* symbol) -> void* {
        for (void* handle : handles)
            if (void* found = ::dlsym(handle, symbol)) return found;
        if (loaded.Error.isEmpty()) loaded.Error = QString::fromLatin1(symbol);
        return nullptr;
    };
#define SKRIVEL_FFMPEG_FIND(name)                                                                  \
    loaded.Functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    SKRIVEL_FFMPEG_FUNCTIONS(SKRIVEL_FFMPEG_FIND)
#undef SKRIVEL_FFMPEG_FIND
    return loaded;
}

} // namespace

const TFfmpeg& Ffmpeg() {
    // Never destroyed: an encoder on another thread may still use it while the program ends.
    static const TLoaded* const loaded = new TLoaded(Load());
    if (!loaded->Error.isEmpty())
        throw Exception(QStringLiteral("Cannot encode the video: %1").arg(loaded->Error));
    return loaded->Functions;
}

} // namespace skrivel
