// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TAccessible.h"

#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QAccessibleWidget>
#include <QCoreApplication>

#include <vector>

namespace skrivel {

namespace {

QStringList PressActions() {
    return {QAccessibleActionInterface::pressAction()};
}

// A colour swatch: a button that opens the colour picker, its colour the value.
class TPanelAccessible : public QAccessibleWidget {
public:
    explicit TPanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return ColorToQColor(Panel()->Color()).name(QColor::HexRgb);
        return QAccessibleWidget::text(t);
    }
    // The widget's own actions (taking the focus) come after the press.
    QStringList actionNames() const override {
        return PressActions() + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Later, as a click comes: the picker it opens must not hold up the screen reader.
        if (action == QAccessibleActionInterface::pressAction())
            QMetaObject::invokeMethod(Panel(), &TPanel::Press, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TPanel* Panel() const { return static_cast<TPanel*>(widget()); }
};

// One tab of a page control; it has no widget of its own.
class TPageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TPageTabAccessible(TPageControl* pages, int index) : pages_(pages), index_(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    bool isValid() const override { return pages_ && index_ < pages_->PageCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(pages_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? pages_->Caption(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect tab = pages_->TabRect(index_);
        return QRect(pages_->mapToGlobal(tab.topLeft()), tab.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool selected = pages_->ActivePage() == pages_->Page(index_);
        s.selectable = true;
        s.selected = selected;
        s.focusable = true;
        s.focused = selected && pages_->hasFocus();
        s.invisible = !pages_->isVisible();
        return s;
    }
    QStringList actionNames() const override { return PressActions(); }
    void doAction(const QString& action) override {
        if (isValid() && action == QAccessibleActionInterface::pressAction())
            pages_->SetActivePage(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TPageControl> pages_;
    int index_;
};

// The page control: its tabs, then the page that shows.
class TPageControlAccessible : public QAccessibleWidget {
public:
    explicit TPageControlAccessible(TPageControl* pages)
        : QAccessibleWidget(pages, QAccessible::PageTabList) {}
    ~TPageControlAccessible() override {
        for (QAccessible::Id id : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Pages()->PageCount() + 1; }
    QAccessibleInterface* child(int index) const override {
        const int count = Pages()->PageCount();
        if (index < 0 || index > count) return nullptr;
        if (index == count) return QAccessible::queryAccessibleInterface(Pages()->ActivePage());
        while (int(tabs_.size()) <= index) {
            auto* tab = new TPageTabAccessible(Pages(), int(tabs_.size()));
            tabs_.push_back(QAccessible::registerAccessibleInterface(tab));
        }
        return QAccessible::accessibleInterface(tabs_[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        if (!Pages()->hasFocus()) return QAccessibleWidget::focusChild();
        const int count = Pages()->PageCount();
        for (int i = 0; i < count; ++i)
            if (Pages()->Page(i) == Pages()->ActivePage()) return child(i);
        return nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }

private:
    TPageControl* Pages() const { return static_cast<TPageControl*>(widget()); }
    mutable std::vector<QAccessible::Id> tabs_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (auto* panel = qobject_cast<TPanel*>(object)) return new TPanelAccessible(panel);
    if (auto* pages = qobject_cast<TPageControl*>(object)) return new TPageControlAccessible(pages);
    if (auto* image = qobject_cast<TImageControl*>(object))
        return new QAccessibleWidget(image, QAccessible::Canvas);
    if (auto* page = qobject_cast<TTabSheet*>(object))
        return new QAccessibleWidget(page, QAccessible::PropertyPage);
    // A window of our own is a window, not the unnamed client area Qt takes a plain widget for.
    if (auto* window = qobject_cast<QWidget*>(object);
        window && window->isWindow() &&
        className == QLatin1String(object->metaObject()->className()) &&
        className.startsWith(QLatin1String("skrivel::")))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibleControls() {
    static const bool installed = (QAccessible::installFactory(&Factory), true);
    (void)installed;
}

} // namespace skrivel
