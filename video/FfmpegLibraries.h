// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace skrivel {

// The encoding libraries' functions the video encoder calls.
#define SKRIVEL_FFMPEG_FUNCTIONS(X)                                                                \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_frame_get_buffer)                                                                         \
    X(av_frame_make_writable)                                                                      \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_interleaved_write_frame)                                                                  \
    X(av_log_set_level)                                                                            \
    X(av_malloc)                                                                                   \
    X(av_opt_set)                                                                                  \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_rescale_ts)                                                                        \
    X(av_strerror)                                                                                 \
    X(av_write_trailer)                                                                            \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_find_encoder_by_name)                                                                \
    X(avcodec_free_context)                                                                        \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_from_context)                                                             \
    X(avcodec_receive_packet)                                                                      \
    X(avcodec_send_frame)                                                                          \
    X(avformat_alloc_output_context2)                                                              \
    X(avformat_free_context)                                                                       \
    X(avformat_new_stream)                                                                         \
    X(avformat_write_header)                                                                       \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)                                                                           \
    X(avio_flush)                                                                                  \
    X(sws_freeContext)                                                                             \
    X(sws_getCoefficients)                                                                         \
    X(sws_getContext)                                                                              \
    X(sws_scale)                                                                                   \
    X(sws_setColorspaceDetails)

// The encoding libraries are loaded when the first video is made, not at every start: with
// what they pull in they are two thirds of the libraries the program would load otherwise.
struct TFfmpeg {
// Makes one member per listed name: X(av_free) becomes decltype(&::av_free) av_free = nullptr, so
// a call through the table reads like the library call itself. decltype takes the pointer's type
// from the library's header, so the compiler checks arguments against that declaration, and it
// does not evaluate the name, so no link-time reference to the library arises. The leading :: is
// needed because the member bears the function's own name. The null start value lasts until Load
// has looked the name up with dlsym.
#define SKRIVEL_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    // Load in FfmpegLibraries.cpp expands the same list to fill these members, so a function added
    // to the list is both declared and looked up. The lookup tries libavutil, libswscale,
    // libavcodec and libavformat in that order and takes the first match. One missing name is
    // enough to set the error, and Ffmpeg() then throws instead of returning the table, so a
    // caller that gets the reference finds no null pointers in it. The outcome of the first load
    // is kept either way: after a failure each later call throws again without another try.
    SKRIVEL_FFMPEG_FUNCTIONS(SKRIVEL_FFMPEG_POINTER)
#undef SKRIVEL_FFMPEG_POINTER
};

// Loads the libraries once; throws Exception with the loader's reason when they cannot be had.
const TFfmpeg& Ffmpeg();

} // namespace skrivel
