// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace skrivel {
namespace {

// Qt keeps the interface in its own cache and owns it, so callers must not delete it. While it
// stays cached, the same object gives the same pointer, which is why the tests below can compare
// interfaces by address. The result is null for an object with no interface.
QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Takes null, so a failure message can be built from a missing interface without a crash. The
// std::string result compares by content with the tables' C strings and prints readably in gtest.
std::string Name(QAccessibleInterface* iface) {
    return iface ? iface->text(QAccessible::Name).toStdString() : "<none>";
}

class Accessible : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can take a shown window
    // for granted. gtest builds a new fixture for each test, so no test sees pages, strokes or
    // colours left by another.
    void SetUp() override { ASSERT_TRUE(form.Show()); }
    TWindowFixture form;
};

TEST_F(Accessible, EveryControlHasItsNameAndRole) {
    // The window opens on Info, so the controls of the other pages are asked while their page is
    // hidden: name and role must not depend on the page being shown.
    const struct {
        QObject* control;
        const char* name;
        QAccessible::Role role;
    } table[] = {
        {&form.Form(), "Skrivel 2 - Draw, spin and mirror: a toy for idle hands",
         QAccessible::Window},
        {form->Image1, "Canvas", QAccessible::Canvas},
        {form->ResetBtn, "Clear", QAccessible::Button},
        {form->UndoBtn, "Undo last draw", QAccessible::Button},
        {form->SaveBtn, "Save", QAccessible::Button},
        {form->PrintBtn, "Print", QAccessible::Button},
        {form->RefreshBtn, "Refresh", QAccessible::Button},
        {form->PageControl1, "Settings", QAccessible::PageTabList},
        {form->TabSheet1, "Pen", QAccessible::PropertyPage},
        {form->TabSheet2, "Rotate draw", QAccessible::PropertyPage},
        {form->TabSheet3, "Kaleidoscope", QAccessible::PropertyPage},
        {form->TabSheet4, "Info", QAccessible::PropertyPage},
        {form->ColorRect, "Pen color", QAccessible::Button},
        {form->WidthUD, "Width", QAccessible::SpinBox},
        {form->FillColorRect, "Right click fill color", QAccessible::Button},
        {form->RotateDegUD, "Rotate degrees", QAccessible::SpinBox},
        {form->RotateTimesUD, "How many times?", QAccessible::SpinBox},
        {form->RotateCheck, "Activate rotate draw", QAccessible::CheckBox},
        {form->MirrorStartUD, "First mirror angle from horizontal", QAccessible::SpinBox},
        {form->MirrorAngleUD, "Angle between mirrors", QAccessible::SpinBox},
        {form->KaleidoscopeCheck, "Activate kaleidoscope", QAccessible::CheckBox},
        {form->Showborders, "Show mirrors", QAccessible::CheckBox},
        {form->Memo1, "Info text", QAccessible::EditableText},
    };
    for (const auto& row : table) {
        QAccessibleInterface* iface = Of(row.control);
        // Fatal, because role() is called on the pointer below; Name alone would cope with null.
        ASSERT_NE(iface, nullptr) << row.name;
        EXPECT_EQ(Name(iface), row.name);
        EXPECT_EQ(iface->role(), row.role) << row.name;
    }
}

// Walks the whole tree a screen reader sees: whatever can take the focus or be pressed has a
// name, and no two controls that do something share one.
TEST_F(Accessible, NoControlIsUnnamedOrNamedLikeAnother) {
    // Names are gathered for one page at a time, while the count below runs on over all the pages.
    QSet<QString> names;
    int controls = 0;
    // A std::function, because the lambda has to call itself by name. A failed ASSERT inside
    // returns only from the current call: the rest of that parent's children are passed over, and
    // the walk goes on one level up.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            ASSERT_NE(child, nullptr) << Name(iface) << " child " << i;
            const QAccessible::Role role = child->role();
            const bool acts = role == QAccessible::Button || role == QAccessible::CheckBox ||
                              role == QAccessible::SpinBox || role == QAccessible::PageTab ||
                              role == QAccessible::Canvas || role == QAccessible::EditableText;
            // A spin box's arrows and its edit line are parts of the box, named with it.
            const bool part = iface->role() == QAccessible::SpinBox;
            // Controls on pages that are not showing are skipped as invisible, which is why the
            // loop below opens the pages in turn. Only the direct parent decides whether something
            // is part of a spin box.
            if (acts && !part && !child->state().invisible) {
                ++controls;
                const QString name = child->text(QAccessible::Name);
                EXPECT_FALSE(name.trimmed().isEmpty()) << "a " << role << " under " << Name(iface);
                EXPECT_FALSE(names.contains(name)) << "two controls called " << name.toStdString();
                names.insert(name);
            }
            // Goes down whatever the child was, since a page or a panel does nothing itself but
            // holds controls that do.
            walk(child);
        }
    };
    for (int page = 0; page < form->PageControl1->PageCount(); ++page) {
        form->PageControl1->SetActivePage(page);
        TWindowFixture::Settle();
        // The canvas and the buttons outside the pages are met again on each walk. Without
        // clearing, "Clear" found on the second page would count as a second control of that name.
        names.clear();
        walk(Of(&form.Form()));
    }
    // A walk that met no controls would pass all the checks above, so it has to have found some.
    EXPECT_GT(controls, 0);
}

TEST_F(Accessible, LabelsNameTheControlsTheyStandBy) {
    const std::pair<TLabel*, QWidget*> rows[] = {
        {form->Label7, form->ColorRect},     {form->Label8, form->WidthUD},
        {form->Label1, form->FillColorRect}, {form->Label4, form->RotateDegUD},
        {form->Label3, form->RotateTimesUD}, {form->Label5, form->MirrorStartUD},
        {form->Label6, form->MirrorAngleUD}};
    for (const auto& [label, control] : rows) {
        // Asks from the control's side: the relation gives pairs of an interface and a relation,
        // and the first of the pair is the label.
        const auto labelled = Of(control)->relations(QAccessible::Label);
        // Exactly one label: none would leave front() below with nothing to read, and two would
        // make the control's name ambiguous.
        ASSERT_EQ(labelled.size(), 1) << label->text().toStdString();
        EXPECT_EQ(labelled.front().first, Of(label)) << label->text().toStdString();
    }
}

// The blanks that keep a label's text off its control are layout, not words to read out.
TEST_F(Accessible, NoNameCarriesTheLayoutsBlanks) {
    // Only the blanks go. The colon is part of the label's text and stays in its name.
    const struct {
        TLabel* label;
        const char* name;
    } table[] = {{form->Label7, "Color:"},
                 {form->Label8, "Width:"},
                 {form->Label4, "Rotate degrees"},
                 {form->Label6, "Angle between mirrors:"}};
    for (const auto& row : table)
        EXPECT_EQ(Name(Of(row.label)), row.name);
    // Adds up over all the pages, so a control outside them counts once for each page opened.
    int named = 0;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        const QString name = iface->text(QAccessible::Name);
        if (!name.isEmpty()) ++named;
        // trimmed() takes blanks off both ends only, so those between words are allowed. Unlike
        // the walk above, this one also checks hidden items and the parts of spin boxes.
        EXPECT_EQ(name.toStdString(), name.trimmed().toStdString()) << "a " << iface->role();
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface* child = iface->child(i)) walk(child);
    };
    for (int page = 0; page < form->PageControl1->PageCount(); ++page) {
        form->PageControl1->SetActivePage(page);
        TWindowFixture::Settle();
        walk(Of(&form.Form()));
    }
    EXPECT_GT(named, 20);
}

// The canvas tells a screen reader what is on it, and follows each change.
TEST_F(Accessible, TheCanvasDescriptionSaysWhatIsOnItAndKeepsUp) {
    QAccessibleInterface* canvas = Of(form->Image1);
    const auto description = [&] { return canvas->text(QAccessible::Description).toStdString(); };
    const QPoint centre = form.Centre();
    // The rows build on one another and must run in this order. With one stroke and one fill on
    // the canvas, switching rotate draw on leaves the stroke and takes the fill count back to 0;
    // later, undo goes from 3 strokes and 2 fills to 2 strokes and none.
    const struct {
        const char* step;
        std::function<void()> action;
        const char* says;
    } table[] = {
        {"at the start", [] {}, "no strokes and no fills; no rotation or mirrors."},
        {"a stroke",
         [&] {
             form.Drag({centre + QPoint(5, 5), centre + QPoint(40, 20)});
         },
         "one stroke and no fills; no rotation or mirrors."},
        {"a fill", [&] { form.Click(Qt::RightButton, QPoint(2, 2)); },
         "one stroke and one fill; no rotation or mirrors."},
        {"rotate draw", [&] { form->RotateCheck->click(); },
         "one stroke and no fills; rotate draw on."},
        {"two more strokes",
         [&] {
             form.Drag({centre + QPoint(-30, 5), centre + QPoint(-10, 40)});
             form.Drag({centre + QPoint(10, -30), centre + QPoint(30, -10)});
         },
         "3 strokes and no fills; rotate draw on."},
        {"the kaleidoscope", [&] { form->KaleidoscopeCheck->click(); },
         "3 strokes and no fills; rotate draw and kaleidoscope on."},
        {"two fills",
         [&] {
             form.Click(Qt::RightButton, QPoint(2, 2));
             // The middle button fills as well, so these two clicks take the count from 0 to 2.
             form.Click(Qt::MiddleButton, QPoint(3, 3));
         },
         "3 strokes and 2 fills; rotate draw and kaleidoscope on."},
        {"undo", [&] { form->UndoBtn->click(); },
         "2 strokes and no fills; rotate draw and kaleidoscope on."},
        {"rotate draw off", [&] { form->RotateCheck->click(); },
         "2 strokes and no fills; kaleidoscope on."},
        {"clear", [&] { form->ResetBtn->click(); }, "no strokes and no fills; kaleidoscope on."},
        {"redo after undoing the clear",
         [&] {
             // Undo takes back the Clear of the row before and redo does it again, so the text
             // ends where that row left it.
             form->UndoBtnClick();
             form->RedoClick();
         },
         "no strokes and no fills; kaleidoscope on."},
    };
    for (const auto& row : table) {
        row.action();
        TWindowFixture::Settle();
        // Only the start and the end of the description are fixed; the wording between them is
        // free to change.
        EXPECT_TRUE(description().starts_with(row.says)) << row.step << ": " << description();
        EXPECT_TRUE(description().ends_with("fill an area")) << row.step << ": " << description();
    }
}

// Every key the window answers is named in a hint, those without a button of their own too.
TEST_F(Accessible, HintsNameEveryShortcut) {
    QStringList hints;
    // The search goes through all descendants, so hints on pages that are not showing count too.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) hints << w->toolTip();
    const auto named = [&](const QKeySequence& key) {
        // Native text is the form in which the platform writes keys for the user, so the hints
        // must use that form.
        const QString text = key.toString(QKeySequence::NativeText);
        for (const QString& hint : hints)
            if (hint.contains(text)) return true;
        return false;
    };
    for (const QShortcut* shortcut : form->findChildren<QShortcut*>())
        EXPECT_TRUE(named(shortcut->key())) << shortcut->key().toString().toStdString();
    // The loop above would pass if a shortcut were missing altogether, so the expected keys are
    // also listed by hand.
    for (const char* key : {"Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y",
                            "F5", "Ctrl+P", "Ctrl+Q"})
        EXPECT_TRUE(named(QKeySequence(QString::fromLatin1(key)))) << key;
}

TEST_F(Accessible, SwatchesShowTheirColourAndOpenThePickerOnPress) {
    const struct {
        TPanel* swatch;
        const char* value;
    } table[] = {{form->ColorRect, "#0000ff"}, {form->FillColorRect, "#ff0000"}};
    for (const auto& row : table) {
        QAccessibleInterface* iface = Of(row.swatch);
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), row.value);
        QAccessibleActionInterface* actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        TModalWatch watch;
        // A default QColor is invalid, so a valid one later shows that the handler below ran and
        // found the dialog.
        QColor preset;
        // Set before the press, so that the handler is waiting when the modal dialog opens.
        watch.Next([&](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Read before the new colour is set, to catch what the picker opened with: the
            // swatch's own colour.
            preset = dialog->currentColor();
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            dialog->accept();
        });
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Runs the event loop for up to five seconds, so the dialog may also open after doAction
        // has returned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return preset.isValid(); }, 5000)) << row.value;
        EXPECT_EQ(preset.name().toStdString(), row.value);
        // 0x12, 0x34, 0x56 as the handler chose them, now read back from the swatch.
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), "#123456");
    }
}

TEST_F(Accessible, PageControlListsItsTabsWithTheSelectedOneMarked) {
    QAccessibleInterface* pages = Of(form->PageControl1);
    const char* captions[] = {"Pen", "Rotate draw", "Kaleidoscope", "Info", "Centre", "Pattern"};
    // Children 0 to 5 are the tabs in order and child 6 is the page on show; the indices below
    // rest on this.
    ASSERT_EQ(pages->childCount(), 7) << "six tabs and the page that shows";
    // Gives the index of the selected tab, or -1 if there is none, and fails if a second one is
    // marked.
    const auto selected = [&] {
        int found = -1;
        for (int i = 0; i < 6; ++i)
            if (pages->child(i)->state().selected) {
                EXPECT_EQ(found, -1) << "more than one selected tab";
                found = i;
            }
        return found;
    };
    for (int i = 0; i < 6; ++i) {
        QAccessibleInterface* tab = pages->child(i);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(Name(tab), captions[i]);
        EXPECT_EQ(tab->parent(), pages);
        // Parent and index must lead back to where the tab was found, or a screen reader could
        // lose its place.
        EXPECT_EQ(pages->indexOfChild(tab), i);
        // The interface's rect is in screen coordinates, so only the sizes are compared.
        EXPECT_EQ(tab->rect().size(), form->PageControl1->TabRect(i).size());
    }
    EXPECT_EQ(selected(), 3) << "the window opens on Info";
    EXPECT_EQ(pages->child(6), Of(form->TabSheet4));

    // Pressing a tab selects its page, as a click does.
    pages->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet2);
    EXPECT_EQ(selected(), 1);
    // The index stays 6 while the page behind it changes with the selection.
    EXPECT_EQ(pages->child(6), Of(form->TabSheet2));
}

} // namespace
} // namespace skrivel
