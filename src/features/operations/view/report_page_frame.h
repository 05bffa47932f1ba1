#pragma once

// The frame the report and stock lookup screens share: the back-office workspace with the
// screen's title, description and glyph, holding a glass card with the search row, the place of
// the error notice and the place of the result, one under the other; and the result view of
// metrics over a table that both screens show.

#include "ui/glyphs/glyph.h"

#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace valtora {

class ReportPageFrame {
public:
    // Lays `page` out, with `searchRow` in the card left to right (wrapping where it must). The
    // error notice, when there is one, is keyed `errorKey`.
    ReportPageFrame(QWidget* page, const QList<QWidget*>& searchRow, const QString& title, const QString& description,
                    Glyph glyph, QString errorKey);

    // Shows `error` in a notice, or no notice when there is none.
    void showError(const std::optional<QString>& error);
    // Where the screen shows its result.
    QVBoxLayout* resultArea() const { return resultArea_; }

private:
    QString errorKey_;
    QVBoxLayout* errorArea_;
    QVBoxLayout* resultArea_;
};

// A search field under its caption, 420 px wide.
QWidget* reportSearchField(QLabel* caption, QLineEdit* field);

// A result: the metrics (keyed `metricsKey`) in a wrapping row over the table, in a view keyed
// `key`.
QWidget* reportResultView(const QString& key, const QString& metricsKey, const QList<QWidget*>& metrics,
                          QWidget* table);

} // namespace valtora
