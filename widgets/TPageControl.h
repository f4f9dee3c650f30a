#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QStackedWidget;

namespace skrivel {

// Tabbed pages whose tabs wrap onto as many rows as the width needs, so every caption shows
// at once.
class TPageControl : public QWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a page; its caption is the tab's text.
    QWidget* AddPage(const QString& caption);
    int PageCount() const { return captions_.size(); }
    QWidget* Page(int index) const;
    QWidget* ActivePage() const { return Page(active_); }
    void SetActivePage(int index);
    QString Caption(int index) const { return captions_.value(index); }
    // Where tab `index` is drawn, in this control's coordinates.
    QRect TabRect(int index) const;

    QSize sizeHint() const override;

signals:
    void Change(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Relayout();
    int TabHeight() const;

    QStackedWidget* stack_;
    QVector<QString> captions_;
    QVector<QRect> tabRects_;
    int rows_ = 1;
    int active_ = -1;
};

} // namespace skrivel
