// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Saving a 3840 x 2160 canvas as a BMP file through the program's safe replace, against
// writing the same bytes from a buffer made beforehand with the same durability, and against
// the toolkit's own BMP writer made as durable. The files go to a folder on the disk of the
// build folder, not to a memory file system.

#include "base/Exceptions.h"
#include "base/Memory.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "bench/PairedTiming.h"
#include "bench/Summary.h"
#include "output/BitmapSave.h"
#include "raster/BitmapFile.h"
#include "raster/TCanvas.h"
#include "testkit/core/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace skrivel {
namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr int kPairs = 21;

// A canvas with a drawing over coloured noise, so that no writer meets long runs of one value.
QImage Picture() {
    TCanvas canvas(kWidth, kHeight);
    std::mt19937 gen(20240601);
    QImage noise(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | (gen() & 0xFFFFFF);
    }
    canvas.SetPenWidth(5);
    for (std::uint32_t s = 0; s < 20; ++s) {
        canvas.SetPenColor(TColor(gen() & 0xFFFFFF));
        const auto path = WanderingPath(200, QRect(0, 0, kWidth, kHeight), s);
        canvas.MoveTo(path[0].x(), path[0].y());
        for (const QPoint& p : path)
            canvas.LineTo(p.x(), p.y());
    }
    // Noise where the canvas is still white.
    QImage image = canvas.Image().copy();
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb* n = reinterpret_cast<const QRgb*>(noise.constScanLine(y));
        for (int x = 0; x < kWidth; ++x)
            if (row[x] == 0xFFFFFFFFu) row[x] = n[x];
    }
    return image;
}

// The file the plain way, pixel by pixel, to check the program's bytes against.
QByteArray PlainBitmap(const QImage& image) {
    const int w = image.width(), h = image.height();
    const int rowSize = (3 * w + 3) / 4 * 4;
    QByteArray out(54 + qsizetype(rowSize) * h, '\0');
    char* p = out.data();
    const auto le32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    p[0] = 'B';
    p[1] = 'M';
    le32(2, quint32(out.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, quint32(w));
    le32(22, quint32(h));
    p[26] = 1;
    p[28] = 24;
    le32(34, quint32(rowSize * h));
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - y));
        char* o = p + 54 + qsizetype(rowSize) * y;
        for (int x = 0; x < w; ++x) {
            *o++ = char(qBlue(row[x]));
            *o++ = char(qGreen(row[x]));
            *o++ = char(qRed(row[x]));
        }
    }
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes a finished file as durable as the program's save does: its data and metadata synced,
// moved over the target, and the folder synced so that the new name lasts too.
bool SyncAndRename(int fd, const QString& from, const QString& to) {
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!synced || !closed || std::rename(QFile::encodeName(from), QFile::encodeName(to)) != 0)
        return false;
    const int folder = open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool folderSynced = fsync(folder) == 0;
    close(folder);
    return folderSynced;
}

// The floor: the finished bytes written in one go, made as durable as the program's save.
bool WriteRaw(const QByteArray& bytes, const QString& temp, const QString& target) {
    const int fd = open(QFile::encodeName(temp), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, std::size_t(left));
        if (n <= 0) {
            close(fd);
            return false;
        }
        p += n;
        left -= n;
    }
    return SyncAndRename(fd, temp, target);
}

// The toolkit's writer to a file beside the target, then the same flush and move.
bool SaveWithToolkit(const QImage& image, const QString& temp, const QString& target) {
    if (!image.save(temp, "BMP")) return false;
    const int fd = open(QFile::encodeName(temp), O_WRONLY | O_CLOEXEC);
    return fd >= 0 && SyncAndRename(fd, temp, target);
}

// The program's save; false where it throws.
bool Save(const QString& path, const QImage& image) {
    try {
        SaveBitmapToFile(path, image);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

struct TSetup {
    QTemporaryDir folder;
    QImage image;
    QByteArray bytes;
    std::string problem;

    // Beside the program, which lives in the build folder.
    explicit TSetup(const QString& under) : folder(under + "/bench_bmp-XXXXXX") {
        if (!folder.isValid()) {
            problem = "cannot make a folder under " + under.toStdString();
            return;
        }
        struct statfs fs {};
        if (statfs(QFile::encodeName(folder.path()), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
            std::printf("note: %s is in memory (tmpfs), not on a disk\n",
                        qPrintable(folder.path()));
        image = Picture();
        bytes = PlainBitmap(image);
        const QString path = folder.filePath("check.bmp");
        if (!Save(path, image) || ReadAll(path) != bytes)
            problem = "the saved file is not the expected bytes";
        const QString theirs = folder.filePath("toolkit.bmp");
        if (!SaveWithToolkit(image, theirs + ".tmp", theirs) ||
            QImage(theirs).convertToFormat(QImage::Format_RGB32) != image)
            problem = "the toolkit's file is not the same picture";
        const QByteArray toolkit = ReadAll(theirs);
        std::vector<int> differ;
        for (qsizetype i = 0; i < std::min(toolkit.size(), bytes.size()); ++i)
            if (toolkit[i] != bytes[i]) differ.push_back(int(i));
        std::printf("toolkit's file: %lld bytes, ours %lld; %zu bytes differ%s\n",
                    static_cast<long long>(toolkit.size()), static_cast<long long>(bytes.size()),
                    differ.size(),
                    !differ.empty() && differ.back() < 54 ? ", all in the headers" : "");
    }
};

// Cases that could not be measured, and why.
std::map<std::string, std::string> failures;

void Fail(benchmark::State& state, const std::string& name, const std::string& why) {
    failures[name] = why;
    state.SkipWithError(why.c_str());
}

// Made on first use, so that a run filtered to other programs' cases costs nothing.
TSetup& Setup() {
    static TSetup setup(QCoreApplication::applicationDirPath());
    return setup;
}

void SaveVsRaw(benchmark::State& state) {
    TSetup* setup = &Setup();
    if (!setup->problem.empty()) return Fail(state, "bmp_save", setup->problem);
    const QString ours = setup->folder.filePath("ours.bmp");
    const QString raw = setup->folder.filePath("raw.bmp");
    bool ok = true;
    RunPairs(
        state, "bmp_save", [&] { ok = Save(ours, setup->image) && ok; },
        [&] { ok = WriteRaw(setup->bytes, raw + ".tmp", raw) && ok; });
    if (!ok) Fail(state, "bmp_save", "a save failed");
    state.SetBytesProcessed(state.iterations() * setup->bytes.size());
}

void SaveVsToolkit(benchmark::State& state) {
    TSetup* setup = &Setup();
    if (!setup->problem.empty()) return Fail(state, "bmp_save_vs_qimage", setup->problem);
    const QString ours = setup->folder.filePath("ours.bmp");
    const QString theirs = setup->folder.filePath("toolkit.bmp");
    bool ok = true;
    RunPairs(
        state, "bmp_save_vs_qimage", [&] { ok = Save(ours, setup->image) && ok; },
        [&] { ok = SaveWithToolkit(setup->image, theirs + ".tmp", theirs) && ok; });
    if (!ok) Fail(state, "bmp_save_vs_qimage", "a save failed");
}

void RegisterCases(int argc, char** argv) {
    (void)argc;
    (void)argv;
    RegisterPaired("BmpSave/vs-raw-write", kPairs, SaveVsRaw);
    RegisterPaired("BmpSave/vs-toolkit", kPairs, SaveVsToolkit);
}

void Summarise() {
    std::printf("\nSummary: %dx%d, %lld bytes, medians of paired runs, each side written, "
                "synced, renamed over its file and its folder synced\n",
                kWidth, kHeight, static_cast<long long>(3LL * kWidth * kHeight + 54));
    PrintPairedLine("bmp_save", "save vs raw write of the bytes");
    PrintPairedLine("bmp_save_vs_qimage", "save vs the toolkit's writer");
    AddPairedRow("bmp_save", 1.1, failures);
    AddPairedRow("bmp_save_vs_qimage", 0.5, failures);
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    // The program's own allocator settings, as its main makes them.
    SetAllocatorBounds();
    // The thread sanitizer's run: the saved bytes checked, nothing timed.
    if (HasFlag(argc, argv, "--checks_only")) {
        const std::string& problem = Setup().problem;
        std::printf("check: %s\n",
                    problem.empty() ? "the saved file is the expected bytes" : problem.c_str());
        return problem.empty() ? 0 : 1;
    }
    return BenchMain(argc, argv, {RegisterCases, nullptr, Summarise});
}
