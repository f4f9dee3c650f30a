// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TVideoEncoder.h"

#include "base/Exceptions.h"
#include "video/FfmpegLibraries.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImage>

#include <cstring>

namespace skrivel {

namespace {

// The encoders' settings. Colour at full resolution (4:4:4): the drawing is thin coloured
// lines on white, and at half the colour resolution (4:2:0) a line loses most of its colour, far
// below 40 dB against the picture whatever the quality. H.264: constant quality 18, the medium
// preset. VP9: constant quality 31, the "good" deadline at speed 4, rows in parallel. WebP:
// lossless, so the finished frame is the picture itself.
constexpr const char* kH264Crf = "18";
// The settings are text because both av_opt_set and the ffmpeg program's command line take them
// so.
constexpr const char* kH264Preset = "medium";
constexpr const char* kVp9Crf = "31";
constexpr const char* kVp9Speed = "4";

const char* MuxerName(TVideoFormat format) {
    switch (format) {
    case TVideoFormat::Mp4:
        return "mp4";
    case TVideoFormat::WebM:
        return "webm";
    case TVideoFormat::WebP:
        return "webp";
    }
    return "mp4";
}

// Encoders are chosen by name, not by codec, because options such as "preset" or "cpu-used" belong
// to one particular encoder.
const char* EncoderName(TVideoFormat format) {
    switch (format) {
    case TVideoFormat::Mp4:
        return "libx264";
    case TVideoFormat::WebM:
        return "libvpx-vp9";
    case TVideoFormat::WebP:
        return "libwebp_anim";
    }
    return "libx264";
}

QString ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Ffmpeg().av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

// Goes by what follows the last dot: "a.b.MP4" gives Mp4, while a name without a suffix gives
// nullopt.
std::optional<TVideoFormat> VideoFormatOfName(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("mp4")) return TVideoFormat::Mp4;
    if (ext == QLatin1String("webm")) return TVideoFormat::WebM;
    if (ext == QLatin1String("webp")) return TVideoFormat::WebP;
    return std::nullopt;
}

bool NeedsEvenSize(TVideoFormat format) {
    return format != TVideoFormat::WebP;
}

// Mirrors the settings made in TVideoEncoder's constructor, so a change to one needs the same
// change in the other. The defaults give -r 30 -c:v libx264 -preset medium -crf 18, then the
// BT.709 options and -f mp4.
QStringList EncoderProgramOptions(const TVideoSettings& settings) {
    QStringList o{QStringLiteral("-r"), QString::number(settings.FramesPerSecond),
                  QStringLiteral("-c:v"), QString::fromLatin1(EncoderName(settings.Format))};
    switch (settings.Format) {
    case TVideoFormat::Mp4:
        o << QStringLiteral("-preset") << QString::fromLatin1(kH264Preset) << QStringLiteral("-crf")
          << QString::fromLatin1(kH264Crf);
        break;
    case TVideoFormat::WebM:
        o << QStringLiteral("-crf") << QString::fromLatin1(kVp9Crf) << QStringLiteral("-b:v")
          << QStringLiteral("0") << QStringLiteral("-deadline") << QStringLiteral("good")
          << QStringLiteral("-cpu-used") << QString::fromLatin1(kVp9Speed)
          << QStringLiteral("-row-mt") << QStringLiteral("1");
        break;
    case TVideoFormat::WebP:
        o << QStringLiteral("-lossless") << QStringLiteral("1") << QStringLiteral("-pix_fmt")
          << QStringLiteral("bgra");
        // Returns early because the BT.709 conversion and tags below are for the YUV formats; WebP
        // stays RGB.
        return o << QStringLiteral("-f") << QStringLiteral("webp");
    }
    o << QStringLiteral("-vf") << QStringLiteral("scale=out_color_matrix=bt709:flags=bicubic")
      << QStringLiteral("-pix_fmt") << QStringLiteral("yuv444p") << QStringLiteral("-colorspace")
      << QStringLiteral("bt709") << QStringLiteral("-color_primaries") << QStringLiteral("bt709")
      << QStringLiteral("-color_trc") << QStringLiteral("bt709");
    return o << QStringLiteral("-f") << QString::fromLatin1(MuxerName(settings.Format));
}

// Everything one encoding owns, apart from the device. The pointers start null so that the
// destructor can clean up after a constructor that threw half-way. The I/O callbacks hold this
// object's address, so it must not move.
struct TVideoEncoder::TState {
    QIODevice* Device = nullptr;
    TVideoSettings Settings;
    bool WriteFailed = false;
    AVFormatContext* Format = nullptr;
    AVIOContext* Io = nullptr;
    AVCodecContext* Codec = nullptr;
    AVStream* Stream = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    SwsContext* Scale = nullptr;
    std::int64_t Pts = 0;
    bool HeaderWritten = false;

    // Writes no trailer and flushes nothing: without Finish the file stays incomplete. The I/O
    // context is the program's own, so freeing Format leaves it alone. Its buffer is freed through
    // Io->buffer, as libavformat may have replaced the one first given to it.
    ~TState() {
        Ffmpeg().sws_freeContext(Scale);
        Ffmpeg().av_packet_free(&Packet);
        Ffmpeg().av_frame_free(&Frame);
        Ffmpeg().avcodec_free_context(&Codec);
        if (Format) Ffmpeg().avformat_free_context(Format);
        if (Io) {
            Ffmpeg().av_freep(&Io->buffer);
            Ffmpeg().avio_context_free(&Io);
        }
    }

    // A failed device write comes back from the library as an ordinary error code, so WriteFailed
    // is looked at first to pick the exception type.
    [[noreturn]] void Fail(int error, const char* what) const {
        if (WriteFailed) throw EWriteError(QStringLiteral("Stream write error"));
        throw Exception(QStringLiteral("Cannot encode the video (%1): %2")
                            .arg(QString::fromLatin1(what), ErrorText(error)));
    }
    // Negative results are errors; positive ones, which avformat_write_header may return, are
    // successes.
    void Check(int result, const char* what) const {
        if (result < 0) Fail(result, what);
    }

    // Called by libavformat when its buffer is to be written out. A short write counts as failure,
    // and after one nothing more is written, since later bytes would follow a gap. It returns an
    // error code because an exception must not pass through the C library.
    static int Write(void* opaque, std::uint8_t* data, int size) {
        auto* self = static_cast<TState*>(opaque);
        if (self->WriteFailed) return AVERROR(EIO);
        if (self->Device->write(reinterpret_cast<const char*>(data), size) != size) {
            self->WriteFailed = true;
            return AVERROR(EIO);
        }
        return size;
    }
    // Lets the muxer go back and fill in sizes it learns late. The result is the new position:
    // SEEK_CUR with -8 at position 100 gives 92. AVSEEK_SIZE asks for the length and moves
    // nothing; AVSEEK_FORCE is a flag added to whence, so it is masked off.
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<TState*>(opaque);
        QIODevice& d = *self->Device;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return d.size();
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += d.pos();
            break;
        case SEEK_END:
            offset += d.size();
            break;
        default:
            return AVERROR(EINVAL);
        }
        return d.seek(offset) ? offset : AVERROR(EIO);
    }

    // Hands the encoder a frame (none: the end) and writes the packets it gives back.
    void Send(AVFrame* frame) {
        Check(Ffmpeg().avcodec_send_frame(Codec, frame), "send");
        for (;;) {
            const int r = Ffmpeg().avcodec_receive_packet(Codec, Packet);
            // One frame may yield no packet or several, since the encoder can hold frames back.
            // EAGAIN means that it wants more input, AVERROR_EOF that it is drained after the null
            // frame.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            Check(r, "receive");
            // The codec counts in frames, but the muxer may have chosen another unit in
            // avformat_write_header. With milliseconds, at 30 frames a second, time 45 becomes
            // 1500.
            Ffmpeg().av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            // Takes over the packet's data and leaves Packet blank, so the loop can use it again.
            Check(Ffmpeg().av_interleaved_write_frame(Format, Packet), "write");
        }
    }
};

// The comma expression calls Ffmpeg() before the state exists, so missing libraries throw here and
// not from TState's destructor, which calls Ffmpeg() too.
TVideoEncoder::TVideoEncoder(QIODevice& device, const TVideoSettings& settings)
    : state_((Ffmpeg(), std::make_unique<TState>())) {
    // The encoders' own chatter stays off the terminal; what fails is reported by the caller.
    Ffmpeg().av_log_set_level(AV_LOG_QUIET);
    TState& s = *state_;
    s.Device = &device;
    s.Settings = settings;
    const TVideoFormat format = settings.Format;
    s.Check(Ffmpeg().avformat_alloc_output_context2(&s.Format, nullptr, MuxerName(format), nullptr),
            "container");
    const AVCodec* codec = Ffmpeg().avcodec_find_encoder_by_name(EncoderName(format));
    if (!codec)
        throw Exception(QStringLiteral("Cannot encode the video: the encoder %1 is missing")
                            .arg(QString::fromLatin1(EncoderName(format))));
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(Ffmpeg().av_malloc(kBufferBytes));
    s.Io = Ffmpeg().avio_alloc_context(buffer, kBufferBytes, 1, &s, nullptr, &TState::Write,
                                       &TState::Seek);
    if (!s.Io) {
        // Without an I/O context nothing owns the buffer yet, so it is freed by hand.
        Ffmpeg().av_free(buffer);
        throw std::bad_alloc();
    }
    s.Format->pb = s.Io;
    s.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Two runs write the same bytes: no encoder name or time of day in the file.
    s.Format->flags |= AVFMT_FLAG_BITEXACT;

    s.Codec = Ffmpeg().avcodec_alloc_context3(codec);
    s.Frame = Ffmpeg().av_frame_alloc();
    s.Packet = Ffmpeg().av_packet_alloc();
    if (!s.Codec || !s.Frame || !s.Packet) throw std::bad_alloc();
    AVCodecContext& c = *s.Codec;
    c.width = settings.Width;
    c.height = settings.Height;
    // One tick is one frame, which is why AddFrame can simply count Pts up.
    c.time_base = AVRational{1, settings.FramesPerSecond};
    c.framerate = AVRational{settings.FramesPerSecond, 1};
    c.thread_count = 0;
    const bool rgb = format == TVideoFormat::WebP;
    // RGB32 is a native 32-bit word with alpha on top, the same layout as QImage's Format_RGB32,
    // so AddFrame can copy pixels without conversion.
    c.pix_fmt = rgb ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_YUV444P;
    if (!rgb) {
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
    }
    switch (format) {
    case TVideoFormat::Mp4:
        // The encoder's private options, like the fields above, must be set before avcodec_open2
        // reads them.
        Ffmpeg().av_opt_set(c.priv_data, "preset", kH264Preset, 0);
        Ffmpeg().av_opt_set(c.priv_data, "crf", kH264Crf, 0);
        break;
    case TVideoFormat::WebM:
        // With a bit rate of zero, VP9's crf means constant quality instead of a cap on quality
        // under a target rate.
        c.bit_rate = 0;
        Ffmpeg().av_opt_set(c.priv_data, "crf", kVp9Crf, 0);
        Ffmpeg().av_opt_set(c.priv_data, "deadline", "good", 0);
        Ffmpeg().av_opt_set(c.priv_data, "cpu-used", kVp9Speed, 0);
        Ffmpeg().av_opt_set(c.priv_data, "row-mt", "1", 0);
        break;
    case TVideoFormat::WebP:
        Ffmpeg().av_opt_set(c.priv_data, "lossless", "1", 0);
        break;
    }
    // Some containers, MP4 among them, want the codec's headers once in the file header. The flag
    // must precede avcodec_open2, which then produces them for avcodec_parameters_from_context to
    // copy.
    if (s.Format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    s.Check(Ffmpeg().avcodec_open2(s.Codec, codec, nullptr), "open");
    s.Stream = Ffmpeg().avformat_new_stream(s.Format, nullptr);
    if (!s.Stream) throw std::bad_alloc();
    s.Stream->time_base = c.time_base;
    s.Stream->avg_frame_rate = c.framerate;
    s.Check(Ffmpeg().avcodec_parameters_from_context(s.Stream->codecpar, s.Codec), "parameters");

    // av_frame_get_buffer works out the planes from these three fields. This one frame serves for
    // the whole video.
    s.Frame->format = c.pix_fmt;
    s.Frame->width = c.width;
    s.Frame->height = c.height;
    s.Check(Ffmpeg().av_frame_get_buffer(s.Frame, 0), "frame");
    if (!rgb) {
        // The frames' colours in the BT.709 matrix the stream is tagged with.
        s.Scale =
            Ffmpeg().sws_getContext(c.width, c.height, AV_PIX_FMT_RGB32, c.width, c.height,
                                    AV_PIX_FMT_YUV444P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!s.Scale) throw std::bad_alloc();
        // Sets the BT.709 matrix for the output; otherwise the default matrix would disagree with
        // the stream's tags and colours would shift. The zero ranges mean limited range, as in
        // color_range, and 1 << 16 is 1.0 in fixed point, leaving contrast and saturation
        // unchanged.
        Ffmpeg().sws_setColorspaceDetails(s.Scale, Ffmpeg().sws_getCoefficients(SWS_CS_DEFAULT), 0,
                                          Ffmpeg().sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                                          1 << 16, 1 << 16);
    }
    s.Check(Ffmpeg().avformat_write_header(s.Format, nullptr), "header");
    s.HeaderWritten = true;
}

// Defined here because unique_ptr needs the complete TState to delete it.
TVideoEncoder::~TVideoEncoder() = default;

void TVideoEncoder::AddFrame(const QImage& frame) {
    TState& s = *state_;
    // The encoder may still hold the previous picture's buffer; this gives the frame a new one in
    // that case, so the held picture is not overwritten.
    s.Check(Ffmpeg().av_frame_make_writable(s.Frame), "frame");
    const int w = s.Settings.Width, h = s.Settings.Height;
    if (s.Scale) {
        const std::uint8_t* planes[1] = {frame.constBits()};
        const int strides[1] = {int(frame.bytesPerLine())};
        Ffmpeg().sws_scale(s.Scale, planes, strides, 0, h, s.Frame->data, s.Frame->linesize);
    } else {
        // Opaque whatever the image's top byte says.
        for (int y = 0; y < h; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(frame.constScanLine(y));
            // Rows are addressed by linesize, which may exceed four bytes a pixel times the width
            // because of alignment.
            auto* to = reinterpret_cast<std::uint32_t*>(s.Frame->data[0] +
                                                        std::ptrdiff_t(y) * s.Frame->linesize[0]);
            // For example, 0x00102030 becomes 0xFF102030.
            for (int x = 0; x < w; ++x)
                to[x] = from[x] | 0xFF000000u;
        }
    }
    s.Frame->pts = s.Pts++;
    s.Send(s.Frame);
}

// The order matters: the null frame drains the encoder, the trailer needs all packets written, and
// the flush sends out what the trailer left in the buffer. No frame can be added afterwards.
void TVideoEncoder::Finish() {
    TState& s = *state_;
    s.Send(nullptr);
    s.Check(Ffmpeg().av_write_trailer(s.Format), "trailer");
    Ffmpeg().avio_flush(s.Io);
    // avio_flush returns nothing, so a failure of the last write shows only in these two fields.
    if (s.WriteFailed || s.Io->error < 0) s.Fail(s.Io->error, "write");
}

} // namespace skrivel
