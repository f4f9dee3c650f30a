#include "widgets/TSaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QStandardPaths>
#include <QFileInfo>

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

bool TSaveDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent);
    // Qt's own dialog on every desktop, so it behaves the same everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Each filter is shown by its text alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(DefaultExt);
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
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
    // Qt leaves the extension off a typed name that happens to be a folder in the current
    // directory, wherever the dialog was.
    if (!DefaultExt.isEmpty() && !QFileInfo(FileName).fileName().contains(QLatin1Char('.')))
        FileName += QLatin1Char('.') + DefaultExt;
    return true;
}

} // namespace skrivel
