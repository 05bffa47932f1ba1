#pragma once

// The pieces the report and stock lookup screens share beyond the back-office page kit: a row that
// wraps its widgets onto further lines, a two-way segmented selector, the run button whose icon
// gives way to a spinner while a request runs, and small text helpers.

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"

#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;

namespace valtora {

class CompanyProgressIndicator;

// Lays its items out left to right and starts a new line when the next one does not fit.
class ReportFlowLayout : public QLayout {
public:
    explicit ReportFlowLayout(QWidget* parent = nullptr, int spacing = 12);
    ~ReportFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
};

// Two checkable buttons of which exactly one is checked; `chosen` reports the index picked by the
// user (0 or 1).
class ReportSegments : public QWidget {
    Q_OBJECT

public:
    ReportSegments(const QString& first, const QString& firstKey, const QString& second, const QString& secondKey,
                   QWidget* parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QPushButton* segment(int index) const;

signals:
    void chosen(int index);

private:
    QButtonGroup* group_;
};

// A filled button with a glyph that shows a small turning spinner in place of the glyph while busy.
class ReportRunButton : public QPushButton {
    Q_OBJECT

public:
    ReportRunButton(const QString& text, Glyph glyph, const QString& key, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QIcon icon_;
    CompanyProgressIndicator* spinner_;
    bool busy_ = false;
};

// Gives a checkable button (a segment, a filter chip) the gold fill and border of a chosen option.
void showCheckedAsChosen(QPushButton* button);

// A table row of plain texts; `onSelect` makes it selectable.
DataTableRow reportTableRow(QList<DataTableCell> cells, std::function<void()> onSelect = {});

// The glyph as an icon for the page kit (the kit tints it).
QIcon reportIcon(Glyph glyph);

// Empties the layout; its widgets leave the page at once and are deleted once control returns to
// the event loop.
void clearReportLayout(QLayout* layout);

} // namespace valtora
