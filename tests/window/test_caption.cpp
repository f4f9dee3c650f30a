// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "caption/TCaptionMetrics.h"
#include "caption/TSystemCaptionMetrics.h"
#include "caption/UMakeCaption.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <gtest/gtest.h>

namespace skrivel {
namespace {

// The two texts that MakeCaption joins with blanks; the widths below are measured on these same
// strings.
const QString kTitle = QStringLiteral("Skrivel 2");
const QString kAttribution = QStringLiteral("Draw, spin and mirror");
// The title a form carries before MakeCaption. Finding it afterwards shows that no caption was put
// together.
const QString kDesignCaption = QStringLiteral("Skrivel5");

// Stands in for the desktop, so that the results do not depend on the window manager. An empty
// optional plays a query that failed.
struct FixedMetrics : ICaptionMetricsSource {
    std::optional<TCaptionMetrics> metrics;
    explicit FixedMetrics(std::optional<TCaptionMetrics> m) : metrics(std::move(m)) {}
    std::optional<TCaptionMetrics> CaptionMetrics(const QWidget&) const override { return metrics; }
};

// The braces fill TCaptionMetrics by position, so the order here must follow the order of its
// fields. With the default widths the chrome comes to 4 * 18 + 4 * 3 = 84 pixels.
TCaptionMetrics Metrics(const QString& face, int height, int weight = 400, bool italic = false,
                        int buttonWidth = 18, int borderWidth = 3) {
    return {face, height, weight, italic, buttonWidth, borderWidth};
}

// Widths in a font built here rather than by the code under test.
struct Widths {
    int blank;
    int text;
};

// Measures against a one-pixel image, so the widths belong to that device and not to a screen.
// Both texts are measured as one string, without the blanks that go between them.
Widths MeasuredIn(const QString& face, int pixelSize, bool bold = false, bool italic = false) {
    QFont font(face);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    const QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics measure(font, &device);
    return {measure.horizontalAdvance(QLatin1Char(' ')),
            measure.horizontalAdvance(kTitle + kAttribution)};
}

// The width the texts cannot use: four button widths and four border widths.
int Chrome(const TCaptionMetrics& m) {
    return 4 * m.CaptionButtonWidth + 4 * m.BorderWidth;
}

// Whole blanks that fit, with the rest of the division dropped. It leaves out the rule that small
// counts become a single blank, so callers use it only where more than three fit.
int BlanksFor(int clientWidth, const TCaptionMetrics& m, Widths w) {
    return (clientWidth - Chrome(m) - w.text) / w.blank;
}

QString Spread(int blanks) {
    return kTitle + QString(blanks, QLatin1Char(' ')) + kAttribution;
}

// Runs MakeCaption on a form that is never shown and returns the title it ends with. Only the
// width matters; the height of 100 is arbitrary.
QString CaptionFor(int clientWidth, std::optional<TCaptionMetrics> metrics) {
    QWidget form;
    form.setWindowTitle(kDesignCaption);
    form.resize(clientWidth, 100);
    MakeCaption(kTitle, kAttribution, &form, FixedMetrics(std::move(metrics)));
    return form.windowTitle();
}

// ---- spacing ----

struct SpacingCase {
    const char* name;
    int buttonWidth;
    int borderWidth;
    // Negative when the window is too narrow by that many blanks.
    int surplusBlanks;  // room left beside both texts, in blanks
    bool almostOneMore; // plus one pixel short of another blank
    // Differs from surplusBlanks where the room is for three blanks or fewer: the caption then has
    // one.
    int expectedBlanks;
};

// gtest finds this by argument type and prints the case's name instead of the bytes of the struct.
void PrintTo(const SpacingCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptionSpacing : public ::testing::TestWithParam<SpacingCase> {};

// Builds the client width backwards from the wanted room, so the cases hold whatever the font's
// real widths are. With four blanks and almostOneMore the room is 5 * blank - 1 pixels, which
// still divides to four.
TEST_P(CaptionSpacing, FillsTheRoomLeftWithBlanks) {
    const SpacingCase& c = GetParam();
    const TCaptionMetrics m =
        Metrics(QStringLiteral("DejaVu Sans"), -13, 400, false, c.buttonWidth, c.borderWidth);
    const Widths w = MeasuredIn(m.FaceName, 13);
    const int clientWidth =
        Chrome(m) + w.text + c.surplusBlanks * w.blank + (c.almostOneMore ? w.blank - 1 : 0);
    EXPECT_EQ(CaptionFor(clientWidth, m), Spread(c.expectedBlanks));
}

// The rows stand on both sides of the limit: three blanks and nearly a fourth give one, four give
// four. The last row changes the chrome to 4 * 25 + 0 = 100 pixels, so a fixed chrome width would
// show.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptionSpacing,
    ::testing::Values(SpacingCase{"TooNarrowForBothTexts", 18, 3, -10, false, 1},
                      SpacingCase{"NarrowerThanTheButtons", 18, 3, -120, false, 1},
                      SpacingCase{"NoRoomToSpare", 18, 3, 0, false, 1},
                      SpacingCase{"ThreeBlanksBecomeOne", 18, 3, 3, true, 1},
                      SpacingCase{"FourBlanks", 18, 3, 4, false, 4},
                      SpacingCase{"PartBlankIsDropped", 18, 3, 4, true, 4},
                      SpacingCase{"WideWindowOtherChrome", 25, 0, 40, false, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// At 800 pixels there is room for a caption, so the missing metrics alone are what keeps the old
// title.
TEST(MakeCaption, FailedQueryKeepsTheDesignCaption) {
    EXPECT_EQ(CaptionFor(800, std::nullopt), kDesignCaption);
}

TEST(MakeCaption, WindowWithoutTitleBarKeepsTheDesignCaption) {
    // Never shown: no window manager has framed it, so the desktop has no metrics for it.
    QWidget form;
    form.setWindowTitle(kDesignCaption);
    form.resize(800, 600);
    // Checks the precondition first: if the desktop did give metrics here, an unchanged title
    // would mean something else.
    EXPECT_FALSE(TSystemCaptionMetrics().CaptionMetrics(form).has_value());
    MakeCaption(kTitle, kAttribution, &form);
    EXPECT_EQ(form.windowTitle(), kDesignCaption);
}

// ---- the measuring font ----

struct StyleCase {
    const char* name;
    int weight;
    bool italic;
    // The style expected in the measurement, which need not follow from the weight by a threshold:
    // in the table only 700 is measured bold, while 600 and 800 are measured regular.
    bool measuredBold;
    bool measuredItalic;
};

void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptionFontStyle : public ::testing::TestWithParam<StyleCase> {};

// A face with a bold but no semi-bold file, whose four styles all have different widths.
const QString kStyledFace = QStringLiteral("Liberation Serif");

TEST_P(CaptionFontStyle, MeasuresInTheStyleOfTheWeight) {
    const StyleCase& c = GetParam();
    const TCaptionMetrics m = Metrics(kStyledFace, -13, c.weight, c.italic);
    const Widths styles[] = {
        MeasuredIn(kStyledFace, 13, false, false), MeasuredIn(kStyledFace, 13, true, false),
        MeasuredIn(kStyledFace, 13, false, true), MeasuredIn(kStyledFace, 13, true, true)};
    // A client width at which each style gives its own blank count, so the caption shows
    // which one was measured.
    int clientWidth = 0;
    // Takes the first width from 500 to 699 at which all four counts differ. They must also be
    // above three, because smaller counts all become one blank and would hide which style was
    // used.
    for (int width = 500; width < 700 && clientWidth == 0; ++width) {
        int n[4];
        for (int i = 0; i < 4; ++i)
            n[i] = BlanksFor(width, m, styles[i]);
        if (n[0] != n[1] && n[0] != n[2] && n[0] != n[3] && n[1] != n[2] && n[1] != n[3] &&
            n[2] != n[3] && std::min({n[0], n[1], n[2], n[3]}) > 3)
            clientWidth = width;
    }
    // Fails with a reason when the installed font cannot tell the styles apart, instead of passing
    // without having tested anything.
    ASSERT_NE(clientWidth, 0) << "the styles of " << kStyledFace.toStdString()
                              << " measure too much alike";

    // Bold adds 1 and italic adds 2, matching the order of the array: regular, bold, italic, bold
    // italic. Reordering the array breaks this index.
    const Widths expected = styles[(c.measuredBold ? 1 : 0) + (c.measuredItalic ? 2 : 0)];
    EXPECT_EQ(CaptionFor(clientWidth, m), Spread(BlanksFor(clientWidth, m, expected)));
}

INSTANTIATE_TEST_SUITE_P(Table, CaptionFontStyle,
                         ::testing::Values(StyleCase{"Regular400", 400, false, false, false},
                                           StyleCase{"SemiBold600IsRegular", 600, false, false,
                                                     false},
                                           StyleCase{"Bold700", 700, false, true, false},
                                           StyleCase{"Heavy800IsRegular", 800, false, false, false},
                                           StyleCase{"Italic", 400, true, false, true},
                                           StyleCase{"BoldItalic", 700, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A height of -16 must measure like a font of 16 pixels. A height of +16 has to hold the ascent
// and descent together, so its characters come out smaller.
TEST(CaptionFont, NegativeHeightIsPixelSizeAndPositiveACellHeight) {
    const QString face = QStringLiteral("DejaVu Sans");
    const int clientWidth = 1000;
    const TCaptionMetrics character = Metrics(face, -16);
    EXPECT_EQ(CaptionFor(clientWidth, character),
              Spread(BlanksFor(clientWidth, character, MeasuredIn(face, 16))));
    // A 16-pixel cell holds a smaller character than a 16-pixel character height does.
    const TCaptionMetrics cell = Metrics(face, 16);
    // Smaller characters leave more room and have narrower blanks, so the caption gets longer.
    // Only the direction is tested, as the exact character size is not worked out here.
    EXPECT_GT(CaptionFor(clientWidth, cell).size(), CaptionFor(clientWidth, character).size());
}

// ---- the desktop query ----

struct FontQueryCase {
    const char* name;
    double pointSize; // or 0 when given in pixels
    int pixelSize;
    double dotsPerInch;
    QFont::Weight weight;
    bool italic;
    // Negative in all rows, the sign that means a character height rather than a cell height.
    int expectedHeight;
};

void PrintTo(const FontQueryCase& c, std::ostream* os) {
    *os << c.name;
}

class TitleFontQuery : public ::testing::TestWithParam<FontQueryCase> {};

TEST_P(TitleFontQuery, DescribesTheFontAsTheCaptionFont) {
    const FontQueryCase& c = GetParam();
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size above zero wins; otherwise the size is set in points, and the resolution comes
    // into the result.
    if (c.pixelSize > 0)
        font.setPixelSize(c.pixelSize);
    else
        font.setPointSizeF(c.pointSize);
    font.setWeight(c.weight);
    font.setItalic(c.italic);
    TCaptionMetrics m;
    ASSERT_TRUE(SetCaptionFont(m, font, c.dotsPerInch));
    EXPECT_EQ(m.FaceName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(m.Height, c.expectedHeight);
    // Relies on the numbers of QFont::Weight being on the same scale as the caption's weight, such
    // as 700 for bold.
    EXPECT_EQ(m.Weight, int(c.weight));
    EXPECT_EQ(m.Italic, c.italic);
}

// Points become pixels by points * dpi / 72: 12 at 96 dpi gives 16, and 9 at 120 gives 15. 9 at
// 100 gives 12.5, which goes to the even 12 and not up to 13. A size given in pixels stays 13 even
// at 144 dpi.
INSTANTIATE_TEST_SUITE_P(
    Table, TitleFontQuery,
    ::testing::Values(FontQueryCase{"Points96Dpi", 12, 0, 96, QFont::Normal, false, -16},
                      FontQueryCase{"Points120Dpi", 9, 0, 120, QFont::Bold, false, -15},
                      FontQueryCase{"HalfPixelToEven", 9, 0, 100, QFont::DemiBold, false, -12},
                      FontQueryCase{"Pixels", 0, 13, 144, QFont::Normal, true, -13}),
    [](const auto& info) { return std::string(info.param.name); });

struct FrameCase {
    const char* name;
    // QMargins takes left, top, right, bottom, so the second number is the title strip's side.
    QMargins frame;
    bool found;
    int buttonWidth;
    int borderWidth;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameQuery : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameQuery, ReadsButtonAndBorderOffTheFrame) {
    const FrameCase& c = GetParam();
    TCaptionMetrics m;
    ASSERT_EQ(SetFrameWidths(m, c.frame), c.found);
    // Where no title bar is found the widths are not looked at, so the zeros in those rows are
    // only fillers.
    if (!c.found) return;
    EXPECT_EQ(m.CaptionButtonWidth, c.buttonWidth);
    EXPECT_EQ(m.BorderWidth, c.borderWidth);
}

// The border is read off the sides and the button is what the top has beyond it: 1, 20, 1, 5 gives
// border 1 and button 20 - 1 = 19, with the bottom's 5 left out. With 2 on all sides nothing
// remains for a title strip, so the frame counts as having none.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameQuery,
    ::testing::Values(FrameCase{"BorderedFrame", QMargins(1, 20, 1, 5), true, 19, 1},
                      FrameCase{"TitleStripOnly", QMargins(0, 24, 0, 0), true, 24, 0},
                      FrameCase{"NoFrame", QMargins(0, 0, 0, 0), false, 0, 0},
                      FrameCase{"BorderWithoutTitleStrip", QMargins(2, 2, 2, 2), false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel
