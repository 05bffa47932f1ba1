#pragma once

#include <QWidget>

class QLabel;

namespace valtora {

// One amount tile of the collection dialog: a label over a money text, the money larger when
// emphasised; 190 logical pixels wide.
class AmountMetric : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 190;

    AmountMetric(const QString& label, const QString& amount, bool emphasised, QWidget* parent = nullptr);

    QString amount() const;
    void setAmount(const QString& amount);

private:
    QLabel* label_;
    QLabel* amount_;
};

} // namespace valtora
