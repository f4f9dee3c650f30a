// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "app/CommandLine.h"
#include "app/TForm1.h"
#include "app/ToolkitThreads.h"
#include "app/Translations.h"
#include "base/Memory.h"
#include "base/TWorkerPool.h"
#include "output/TRecovery.h"
#include "output/TSafeReplace.h"
#include "raster/TCanvas.h"
#include "widgets/TApplication.h"

#include <QScreen>

#include <algorithm>
#include <csignal>

int main(int argc, char** argv) {
    using namespace skrivel;
    // The allocator's settings, before any thread is started (base/Memory.h says why).
    SetAllocatorBounds();
    // A file-size limit then fails the write with the system's reason instead of ending the
    // program with unsaved work.
    std::signal(SIGXFSZ, SIG_IGN);
    // Help, the version and exports need no window, so no display: no application object.
    if (WantsNoWindow(argc, argv)) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return RunWithoutWindow(ParseCommandLine(arguments));
    }
    if (!HasDisplay(argc, argv)) return ReportNoDisplay();
    TApplication application(argc, argv);
    TApplication::setApplicationName(QStringLiteral("skrivel2"));
    // Ties the windows to the menu entry of the same id, and gives the dialogs the icon too.
    TApplication::setDesktopFileName(kApplicationId);
    TApplication::setWindowIcon(ApplicationIcon());
    TApplication::Title = kApplicationTitle;
    // Under a process limit the window system's own threads come before the worker pool's, and
    // a limit that leaves none for them is said rather than waited on for ever.
    if (!StartToolkitThreads()) return 1;
    InstallTranslations();
    // Qt has taken its own options out by now.
    const TCommandLine command = ParseCommandLine(TApplication::arguments().mid(1));
    if (command.Action != TCommandLine::TAction::Window) return RunWithoutWindow(command);
    // What a save killed part-way left under a hidden name goes at the next start too.
    TSafeReplace::RemoveLeftOvers();
    // The window is shown maximised, and its canvas is no bigger than the screen's free area:
    // room for it is faulted in on another thread while the controls are built, instead of
    // between the window manager's new size and the first frame. Under a tight process limit
    // the threads are left to the window system.
    if (const QScreen* screen = TApplication::primaryScreen(); screen && ThreadsLeft() > 8) {
        const QSize area = screen->availableSize();
        TCanvas::PrepareRoom(std::size_t(std::max(area.width(), 0)) *
                             std::size_t(std::max(area.height(), 0)) * sizeof(QRgb));
    }
    TForm1 form;
    form.EnableRecovery(TRecovery::DefaultFolder());
    form.KeepClearedDrawingsIn(TRecovery::DefaultFolder());
    // The window maximises as it is first activated anyway; shown maximised at once, it is
    // placed, laid out and painted once at its final size rather than first at the fixed
    // layout's, with a round trip to the window manager less before the canvas shows.
    form.showMaximized();
    // Without a window manager nobody else gives the new window the focus.
    form.activateWindow();
    // From the event loop, so that a file that cannot be read is reported in the window's own
    // way and the program goes on with an empty drawing.
    if (!command.Drawing.isEmpty()) form.OpenWhenStartedUp(command.Drawing);
    return application.exec();
}
