// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TStrokeStore.h"

#include <QString>

namespace skrivel {

// Keeps strokes in a file without a name in a folder (the state folder): the system removes it
// when it is closed, however the process ends. The strokes are written in pieces, each in the
// drawing file's encoding, so that neither writing nor reading needs a copy of them all.
class TStrokeFileStore : public TStrokeStore {
public:
    explicit TStrokeFileStore(QString folder) : folder_(std::move(folder)) {}
    const QString& Folder() const { return folder_; }

    std::unique_ptr<TStoredStrokes> Put(const std::vector<TSegments>& strokes) noexcept override;

private:
    QString folder_;
};

} // namespace skrivel
