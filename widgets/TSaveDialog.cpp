// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TSaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace skrivel {

QStringList TSaveDialog::NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

QString TSaveDialog::StartFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

namespace {

// The index of a filter given in full ("PNG image (*.png)") or, as the dialog reports a choice
// when it hides the patterns, by its text alone ("PNG image"); -1 if none.
int IndexOfFilter(const QStringList& filters, const QString& chosen) {
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == chosen || filters[i].startsWith(chosen + QStringLiteral(" (")))
            return int(i);
    return -1;
}

// The desktop portal's save dialog asks before replacing a file whatever it is told, and a file
// chosen here is replaced without a question: where the dialog would go through the portal
// (its platform theme, or a sandbox, where Qt always takes it), Qt's own is shown instead.
bool DialogGoesThroughPortal() {
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME").toLower();
    return theme.contains("xdgdesktopportal") || theme.contains("flatpak") ||
           theme.contains("snap") || QFileInfo::exists(QStringLiteral("/.flatpak-info")) ||
           qEnvironmentVariableIsSet("SNAP");
}

} // namespace

QString TSaveDialog::ExtensionOf(int filterIndex) const {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    const qsizetype at = 2 * qsizetype(filterIndex - 1) + 1;
    if (filterIndex >= 1 && at < parts.size()) {
        const QString first = parts[at].section(QLatin1Char(';'), 0, 0).trimmed();
        if (first.startsWith(QLatin1String("*.")) && first.size() > 2 &&
            !first.mid(2).contains(QLatin1Char('*')))
            return first.mid(2);
    }
    return DefaultExt;
}

bool TSaveDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent);
    // The desktop's own dialog where its platform theme offers one, Qt's elsewhere.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (DialogGoesThroughPortal()) dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Each filter is shown by its text alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = NameFilters(Filter);
    if (FilterIndex < 1 || FilterIndex > filters.size()) FilterIndex = 1;
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    }
    dialog.setDefaultSuffix(ExtensionOf(FilterIndex));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [this, &dialog, &filters](const QString& selected) {
                         const int index = IndexOfFilter(filters, selected);
                         if (index >= 0) dialog.setDefaultSuffix(ExtensionOf(index + 1));
                     });
    // The first time in the user's pictures folder, later in the folder of the name used last.
    if (FileName.isEmpty())
        dialog.setDirectory(StartFolder());
    else
        dialog.selectFile(FileName);
    // Wide enough for the name, size, type and date columns of the detailed view.
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(dialog.sizeHint().expandedTo(kLeastSize));
    // Qt sizes the date column narrower than its own heading.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i)));
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = chosen.first();
    if (!filters.isEmpty())
        FilterIndex = std::max(1, IndexOfFilter(filters, dialog.selectedNameFilter()) + 1);
    // Qt leaves the extension off a typed name that happens to be a folder in the current
    // directory, wherever the dialog was.
    const QString ext = ExtensionOf(FilterIndex);
    if (!ext.isEmpty() && !QFileInfo(FileName).fileName().contains(QLatin1Char('.')))
        FileName += QLatin1Char('.') + ext;
    return true;
}

} // namespace skrivel
