// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The safe replace makes a save durable in an order that a power cut at any moment cannot
// turn into a lost or half-written file: all the data, then the file's sync, then the rename
// over the target, then the folder's sync, so that the new name lasts too; writing in place,
// the file's sync at the end. The test program's own sync and rename calls record that order.

#include "output/TSafeReplace.h"

#include "tests/output/SyncTrace.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace skrivel {
namespace {

enum class TTarget { New, Existing, Linked };

struct TOrderCase {
    const char* Name;
    TTarget Target;
    bool NamedTemporary;
    // The calls as the trace shows them, "target" standing for the file, "folder" for its
    // folder.
    std::vector<std::string> Expected;
};

const std::vector<std::string> kReplaced = {"sync target 4000 bytes", "rename to target",
                                            "sync folder"};

const TOrderCase kOrderCases[] = {
    {"ANewFile", TTarget::New, false, kReplaced},
    {"AnExistingFile", TTarget::Existing, false, kReplaced},
    {"ThroughANamedTemporary", TTarget::Existing, true, kReplaced},
    // Another name for the file keeps it from being replaced: it is written in place.
    {"InPlace", TTarget::Linked, false, {"sync target 4000 bytes"}},
};

void PrintTo(const TOrderCase& c, std::ostream* os) {
    *os << c.Name;
}

class SafeReplaceOrder : public ::testing::TestWithParam<TOrderCase> {
protected:
    void TearDown() override { TSafeReplace::NamedTemporaryOnly = false; }
};

TEST_P(SafeReplaceOrder, WritesThenSyncsThenRenamesThenSyncsTheFolder) {
    const TOrderCase& c = GetParam();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // As the descriptors show it, links resolved.
    const std::string folder =
        QFile::encodeName(QFileInfo(temp.path()).canonicalFilePath()).toStdString();
    const std::string target = folder + "/drawing.bin";
    if (c.Target != TTarget::New) {
        QFile old(QString::fromStdString(target));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(9000, 'o'));
    }
    if (c.Target == TTarget::Linked) {
        ASSERT_EQ(::link(target.c_str(), (folder + "/other-name").c_str()), 0);
    }
    TSafeReplace::NamedTemporaryOnly = c.NamedTemporary;

    std::vector<TSyncEvent> events;
    {
        const TSyncTrace trace;
        TSafeReplace file(QString::fromStdString(target));
        // In pieces, as the writers hand them over.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(file.Device().write(QByteArray(1000, char('a' + i))), 1000);
        file.Commit();
        events = trace.Events();
    }

    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, 4000);
    std::vector<std::string> seen;
    for (const TSyncEvent& e : events) {
        // Only what touches the test's folder: nothing else of the program runs meanwhile,
        // but the system's libraries might.
        if (e.Path.rfind(folder, 0) != 0) continue;
        switch (e.Kind) {
        case TSyncEvent::TKind::SyncFile:
            seen.push_back(std::string("sync ") + (e.Inode == st.st_ino ? "target" : e.Path) + " " +
                           std::to_string(e.Size) + " bytes");
            break;
        case TSyncEvent::TKind::SyncFolder:
            seen.push_back(e.Path == folder ? "sync folder" : "sync " + e.Path);
            break;
        case TSyncEvent::TKind::Rename:
            seen.push_back("rename to " + (e.Path == target ? std::string("target") : e.Path));
            break;
        }
    }
    EXPECT_EQ(seen, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SafeReplaceOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace skrivel
