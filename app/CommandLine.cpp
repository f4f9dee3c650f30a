// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "base/Exceptions.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TPatternGroup.h"
#include "drawing/TRedrawBudget.h"
#include "output/DrawingFile.h"
#include "output/SaveFormat.h"
#include "video/TVideoEncoder.h"
#include "video/Timelapse.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace skrivel {

namespace {

// Turns the program's arguments into one TCommandLine and carries out those that need no window.
// ParseCommandLine reads the arguments from left to right and returns either a command with its
// Action set or, through Failed, the first error it meets. RunWithoutWindow switches on that
// Action, prints a text or calls ExportDrawing or ExportTimelapse, and turns what they throw into
// a message and an exit code. Both of those check the output's name, load the drawing and settle
// the canvas size before the costly work begins. WantsNoWindow and HasDisplay look at the raw argv
// instead, so they need no parsed command.
TCommandLine Failed(const QString& error) {
    TCommandLine c;
    c.Action = TCommandLine::TAction::Error;
    c.Error = error;
    return c;
}

// Writes the text in the locale's encoding. The flush makes it appear at once even where the
// stream is buffered, as standard output into a pipe is.
void Print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fflush(to);
}

} // namespace

// The options and the defaults of 30 seconds and 30 frames are written out by hand here: a change
// to ParseCommandLine or to the defaults in TCommandLine must be made in this text too.
QString UsageText() {
    return QStringLiteral(
        "Usage: skrivel2 [DRAWING]\n"
        "       skrivel2 --export OUT [--size WxH | --size N] DRAWING\n"
        "       skrivel2 --timelapse OUT [--size WxH] [--length SECONDS] [--fps N] DRAWING\n"
        "       skrivel2 --thumbnail N DRAWING OUT\n"
        "\n"
        "Draws freehand strokes that are spun and mirrored as in a kaleidoscope. With a\n"
        "DRAWING (a .skrivel file saved by the program) the window opens with it.\n"
        "\n"
        "  --export OUT   write the drawing to OUT without opening a window: a PNG, BMP\n"
        "                 or SVG image by OUT's extension (.png, .bmp, .svg)\n"
        "  --size WxH     rebuild the drawing on a canvas of W x H pixels, the pen widths\n"
        "                 scaled with it; N fits the drawing's shape into N x N. Without\n"
        "                 it, the drawing's own canvas size\n"
        "  --timelapse OUT  write a video of DRAWING being made to OUT without opening a\n"
        "                 window: MP4 (H.264), WebM (VP9) or animated WebP by OUT's\n"
        "                 extension (.mp4, .webm, .webp); the last two seconds hold the\n"
        "                 finished drawing\n"
        "  --length SECONDS  the video's length, 3 to 3600 (30 without it)\n"
        "  --fps N        frames a second, 1 to 60 (30 without it)\n"
        "  --thumbnail N  write a PNG preview of DRAWING, fitted into N x N, to OUT\n"
        "  -h, --help     show this text\n"
        "  --version      show the program's version\n");
}

// Options and the drawing may come in any order, so the loop only collects them, and which of them
// go together is checked after it. Without any option the Action stays Window, with or without a
// drawing.
TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine c;
    // These remember which options were seen, since the values alone cannot tell: --fps 30 leaves
    // Fps at its default, yet is still wrong without --timelapse.
    bool exporting = false;
    bool timelapse = false;
    bool paced = false;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the argument after the option as its value and steps i past it, so that the loop
        // does not read it again as an option or a drawing. Returns false, with i and the target
        // unchanged, when the option is the last argument.
        const auto value = [&](QString& to) {
            if (i + 1 >= arguments.size()) return false;
            to = arguments[++i];
            return true;
        };
        // Help and the version are answered where they are met: what follows is not looked at, but
        // an error before them has already been returned.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            c.Action = TCommandLine::TAction::Help;
            return c;
        }
        if (a == QLatin1String("--version")) {
            c.Action = TCommandLine::TAction::Version;
            return c;
        }
        if (a == QLatin1String("--thumbnail")) {
            // Three more arguments must follow: with i at 0, the list needs at least four entries.
            if (i + 3 >= arguments.size())
                return Failed(
                    QStringLiteral("--thumbnail needs a size, the drawing and the output"));
            const QString size = arguments[++i];
            c.Drawing = arguments[++i];
            c.Output = arguments[++i];
            bool ok = false;
            // toInt gives 0 and clears ok for text that is no int, and for a number too large for
            // one, so both are refused together with sizes out of range.
            c.FitInto = size.toInt(&ok);
            if (!ok || c.FitInto < 1 || c.FitInto > kDrawingMaxSide)
                return Failed(QStringLiteral("the size %1 is not a number of pixels").arg(size));
            // After the three steps i stands on the output, so i + 1 equals the count only when
            // nothing follows it.
            if (i + 1 != arguments.size())
                return Failed(QStringLiteral("--thumbnail takes nothing after the output"));
            // A thumbnail is an export with this flag set. It returns from here, so the checks
            // after the loop do not apply to it.
            c.Thumbnail = true;
            c.Action = TCommandLine::TAction::Export;
            return c;
        }
        if (a == QLatin1String("--export")) {
            if (!value(c.Output)) return Failed(QStringLiteral("--export needs a file name"));
            exporting = true;
        } else if (a == QLatin1String("--timelapse")) {
            if (!value(c.Output)) return Failed(QStringLiteral("--timelapse needs a file name"));
            timelapse = true;
        } else if (a == QLatin1String("--length") || a == QLatin1String("--fps")) {
            const bool length = a == QLatin1String("--length");
            QString number;
            if (!value(number)) return Failed(QStringLiteral("%1 needs a number").arg(a));
            bool ok = false;
            // Only whether it is a whole number is checked here; the range is not.
            const int v = number.toInt(&ok);
            if (!ok) return Failed(QStringLiteral("%1 %2 is not a whole number").arg(a, number));
            (length ? c.Length : c.Fps) = v;
            paced = true;
        } else if (a == QLatin1String("--size")) {
            // Two forms are taken: 1920x1080 sets Size, and a single number such as 256 sets
            // FitInto, which is turned into a canvas size only once the drawing's shape is known.
            QString size;
            if (!value(size))
                return Failed(QStringLiteral("--size needs a size, such as 1920x1080"));
            // Static, so each pattern is compiled once. The anchors leave no room for a sign or a
            // unit.
            static const QRegularExpression pair(QStringLiteral("^(\\d+)[xX](\\d+)$"));
            static const QRegularExpression single(QStringLiteral("^\\d+$"));
            // Any number of digits: one too large for an int is out of range too.
            const auto inRange = [](const QString& digits) {
                bool ok = false;
                const int v = digits.toInt(&ok);
                return ok && v >= 1 && v <= kDrawingMaxSide;
            };
            const auto outOfRange = [&] {
                return Failed(QStringLiteral("the size %1 is out of range (1 to %2 a side)")
                                  .arg(size)
                                  .arg(kDrawingMaxSide));
            };
            // The pair is tried first. Both sides are checked before either is converted, so the
            // toInt calls below cannot fail.
            if (const auto m = pair.match(size); m.hasMatch()) {
                if (!inRange(m.captured(1)) || !inRange(m.captured(2))) return outOfRange();
                c.Size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            } else if (single.match(size).hasMatch()) {
                if (!inRange(size)) return outOfRange();
                c.FitInto = size.toInt();
            } else {
                return Failed(
                    QStringLiteral("the size %1 is not W x H pixels, such as 1920x1080").arg(size));
            }
        } else if (a == QLatin1String("--")) {
            // Everything after a bare -- is a file name, even one that begins with a dash, such as
            // -- -a.skrivel.
            positional += arguments.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // A single dash is no option: it falls through and is taken as a drawing's name.
            return Failed(QStringLiteral("unknown option %1").arg(a));
        } else {
            positional << a;
        }
    }
    // The window and the exports each take one drawing, so a second name is refused rather than
    // ignored.
    if (positional.size() > 1) return Failed(QStringLiteral("one drawing at a time"));
    if (!positional.isEmpty()) c.Drawing = positional.first();
    if (timelapse && exporting)
        return Failed(QStringLiteral("--export and --timelapse go one at a time"));
    if (paced && !timelapse)
        return Failed(QStringLiteral("--length and --fps go with --timelapse"));
    // From here on the order matters: --size is an error only when neither --timelapse nor
    // --export was given, so it is looked at last.
    if (timelapse) {
        if (c.Drawing.isEmpty())
            return Failed(QStringLiteral("--timelapse needs the drawing to replay"));
        c.Action = TCommandLine::TAction::Timelapse;
    } else if (exporting) {
        if (c.Drawing.isEmpty())
            return Failed(QStringLiteral("--export needs the drawing to export"));
        c.Action = TCommandLine::TAction::Export;
    } else if (c.Size || c.FitInto) {
        return Failed(QStringLiteral("--size goes with --export"));
    }
    return c;
}

// Compares whole arguments with a fixed list, which must be kept in step with ParseCommandLine.
// Options that are only valid beside another, such as --size, are listed too: given alone they end
// in an error message, which needs no window either. The search stops at --, since names follow
// it.
bool WantsNoWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        for (const char* option : {"--export", "--help", "-h", "--version", "--size", "--thumbnail",
                                   "--timelapse", "--length", "--fps"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

// Looks only at whether a platform or display is named, not at whether it can be opened. A
// variable that is set but empty counts as missing.
bool HasDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

int ReportNoDisplay() {
    Print(stderr, QStringLiteral("skrivel2: no display to open the window on (DISPLAY and "
                                 "WAYLAND_DISPLAY are empty); to write a picture without a "
                                 "window: skrivel2 --export OUT [--size WxH] DRAWING\n"));
    return 1;
}

// Works in a fixed order: the name, the file's size for a thumbnail, loading, the canvas size, the
// limits, scaling, and at last drawing and saving. Nothing is drawn until the limits have been
// checked.
void ExportDrawing(const QString& drawing, const QString& output, std::optional<QSize> size,
                   int fitInto, bool alwaysPng) {
    // A thumbnail's output is a PNG whatever its name, so the name is not asked.
    const std::optional<TSaveFormat> format =
        alwaysPng ? std::optional(TSaveFormat::Png) : FormatOfName(output);
    if (!format || *format == TSaveFormat::Drawing || *format == TSaveFormat::Timelapse)
        throw Exception(
            QStringLiteral("Cannot export to %1: the name must end in .png, .bmp or .svg")
                .arg(output));
    // A thumbnailer runs on whatever file it is shown: the file is bounded before it is read.
    if (alwaysPng && QFileInfo(drawing).size() > kThumbnailMaxFileBytes)
        throw Exception(
            QStringLiteral("Cannot make a thumbnail of %1: the file is larger than %2 MB")
                .arg(drawing)
                .arg(kThumbnailMaxFileBytes >> 20));
    // The picture is decoded only where the rebuilt canvas has its size and shows it.
    TDrawingDocument doc = LoadDrawingFromFile(drawing, !alwaysPng);
    // A fit replaces any size given. The smaller ratio is used, so both sides stay within the
    // square: 800 x 600 fitted into 200 gives min(0.25, 0.333) = 0.25, so 200 x 150. A very flat
    // drawing still keeps one pixel: 2000 x 1 into 100 rounds its height of 0.05 to 0, which is
    // raised to 1.
    if (fitInto > 0) {
        const long double s =
            std::min((long double)fitInto / doc.Width, (long double)fitInto / doc.Height);
        size = QSize(std::max(1, int(std::lrint(doc.Width * s))),
                     std::max(1, int(std::lrint(doc.Height * s))));
    }
    // Applies only to the drawing's own size, as one asked for was the user's choice. The product
    // is taken in 64 bits, since two int sides could overflow an int.
    if (!size && std::int64_t(doc.Width) * doc.Height > kExportMaxPixels)
        throw Exception(QStringLiteral("Cannot export %1: its canvas of %2 x %3 pixels is larger "
                                       "than %4 megapixels; give a --size")
                            .arg(drawing)
                            .arg(doc.Width)
                            .arg(doc.Height)
                            .arg(kExportMaxPixels / 1000000));
    const QSize canvasSize = size.value_or(QSize(doc.Width, doc.Height));
    const std::uint64_t canvasPixels = std::uint64_t(canvasSize.width()) * canvasSize.height();
    // Divides the limit instead of multiplying the count, so that no product can overflow. At 1920
    // x 1080, which is 2,073,600 pixels, up to 482,253 fills pass. Thumbnails skip this, as
    // TrimToBudget cuts them down instead of refusing them.
    if (!alwaysPng && !doc.Fills.empty() &&
        doc.Fills.size() > kExportMaxFillPixels / std::max<std::uint64_t>(canvasPixels, 1))
        throw Exception(QStringLiteral("Cannot export %1: its %2 fills could each flood the whole "
                                       "%3 x %4 picture, more than an export takes on; give a "
                                       "smaller --size")
                            .arg(drawing)
                            .arg(doc.Fills.size())
                            .arg(canvasSize.width())
                            .arg(canvasSize.height()));
    // The first load left the picture out, because the fitted size is not known until the
    // drawing's own is. Only when the two turn out equal, as for a 256 x 256 drawing fitted into
    // 256, is the file read again for its picture.
    if (alwaysPng && canvasSize == QSize(doc.Width, doc.Height))
        doc.Picture = LoadDrawingFromFile(drawing).Picture;
    if (canvasSize != QSize(doc.Width, doc.Height)) {
        // Pens grow and shrink with the picture, so that it looks the same, only sharper.
        const long double s = std::min((long double)canvasSize.width() / doc.Width,
                                       (long double)canvasSize.height() / doc.Height);
        // A thumbnail's pens are never wider than the thumbnail.
        const int widest = alwaysPng ? std::max(canvasSize.width(), canvasSize.height())
                                     : std::numeric_limits<int>::max();
        // One factor serves both directions, the smaller one when the shape changes: from 800 x
        // 600 to 1600 x 900 it is min(2, 1.5) = 1.5.
        ScalePenWidths(doc, s, widest);
    }
    // A thumbnail draws what fits in its budget, estimated before any of it is drawn.
    if (alwaysPng)
        TrimToBudget(doc, canvasSize.width(), canvasSize.height(),
                     {kThumbnailMaxLines, kThumbnailMaxWork});
    if (canvasSize != QSize(doc.Width, doc.Height)) {
        // The pattern's cells scale with the picture too, after the budget, which counts the
        // images at the drawing's own size.
        const long double s = std::min((long double)canvasSize.width() / doc.Width,
                                       (long double)canvasSize.height() / doc.Height);
        ScalePatterns(doc, double(s));
    }
    // The canvas gets its size before the engine opens the drawing on it, and its image is taken
    // only after that. The document must be fully scaled and trimmed by then.
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(canvasSize.width(), canvasSize.height());
    TDrawingEngine engine(canvas);
    engine.OpenDocument(doc);
    SaveInFormat(output, *format, engine, canvas->Image());
}

// Unlike ExportDrawing it leaves the scaling to WriteTimelapse, and hands on the canvas size as an
// option.
void ExportTimelapse(const QString& drawing, const QString& output, std::optional<QSize> size,
                     int fitInto, int length, int fps,
                     const std::function<void(int done, int total)>& progress) {
    // The name is looked at before the drawing is read, as an export does.
    if (!VideoFormatOfName(output))
        throw Exception(QStringLiteral("Cannot make a time-lapse video %1: the name must end in "
                                       ".mp4, .webm or .webp")
                            .arg(output));
    const TDrawingDocument doc = LoadDrawingFromFile(drawing);
    // Rounds as ExportDrawing does, then clears the lowest bit: 800 x 600 fitted into 101 gives
    // 101 x 76, which becomes 100 x 76. The least side is 2, the smallest even one. A size given
    // as W x H is passed on as it is.
    if (fitInto > 0) {
        const long double s =
            std::min((long double)fitInto / doc.Width, (long double)fitInto / doc.Height);
        // Even sides, which every video type takes.
        size = QSize(std::max(2, int(std::lrint(doc.Width * s)) & ~1),
                     std::max(2, int(std::lrint(doc.Height * s)) & ~1));
    }
    TTimelapseOptions options;
    options.Size = size;
    options.LengthSeconds = length;
    options.FramesPerSecond = fps;
    // The callback's result says whether to go on. Nothing cancels a video made from the command
    // line, so it is true each time. The progress function may be empty, which is its default.
    WriteTimelapse(output, doc, options, [&](int done, int total) {
        if (progress) progress(done, total);
        return true;
    });
}

// The exit code is 0 for success, 1 when an export or a video failed, and 2 when the command line
// itself was wrong.
int RunWithoutWindow(const TCommandLine& command) {
    switch (command.Action) {
    case TCommandLine::TAction::Help:
        Print(stdout, UsageText());
        return 0;
    case TCommandLine::TAction::Version:
        Print(stdout, QStringLiteral("skrivel2 %1\n").arg(QStringLiteral(SKRIVEL_VERSION)));
        return 0;
    case TCommandLine::TAction::Error:
        Print(stderr, QStringLiteral("skrivel2: %1\nTry 'skrivel2 --help'.\n").arg(command.Error));
        return 2;
    case TCommandLine::TAction::Export:
        try {
            ExportDrawing(command.Drawing, command.Output, command.Size, command.FitInto,
                          command.Thumbnail);
            return 0;
        } catch (const Exception& e) {
            // The exception's own message is the whole report, so what is thrown on the way must
            // read well after the program's name.
            Print(stderr, QStringLiteral("skrivel2: %1\n").arg(e.Message()));
        } catch (const std::bad_alloc&) {
            Print(stderr, QStringLiteral("skrivel2: not enough memory for the picture\n"));
        }
        return 1;
    case TCommandLine::TAction::Timelapse:
        try {
            // A progress line where a person watches, rewritten in place; none into a file.
            const bool terminal = isatty(STDERR_FILENO);
            // Starts at a value no percentage has, so that 0% is shown too.
            int shown = -1;
            ExportTimelapse(command.Drawing, command.Output, command.Size, command.FitInto,
                            command.Length, command.Fps, [&](int done, int total) {
                                // Rounds down, so 100 is reached only with the last frame: 899 of
                                // 900 gives 99. The product is widened first, as done * 100 could
                                // overflow an int.
                                const int percent = int(std::int64_t(done) * 100 / total);
                                // Writes only when the percentage changes: a video of 900 frames
                                // gives at most 101 updates instead of 900.
                                if (!terminal || percent == shown) return;
                                shown = percent;
                                Print(stderr, QStringLiteral("\rskrivel2: frame %1 of %2 (%3%)")
                                                  .arg(done)
                                                  .arg(total)
                                                  .arg(percent));
                                // Ends the rewritten line, so that what is printed next starts on
                                // a line of its own.
                                if (done == total) Print(stderr, QStringLiteral("\n"));
                            });
            return 0;
        } catch (const Exception& e) {
            Print(stderr, QStringLiteral("skrivel2: %1\n").arg(e.Message()));
        } catch (const std::bad_alloc&) {
            Print(stderr, QStringLiteral("skrivel2: not enough memory for the video\n"));
        }
        return 1;
    // Opening the window is the caller's work; nothing is done for it here.
    case TCommandLine::TAction::Window:
        break;
    }
    return 0;
}

} // namespace skrivel
