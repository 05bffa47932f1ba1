#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace valtora {

// A figure tile exactly 190 px wide (fill surface at 62%, 1 px outline border, corner radius 12,
// padding 16): when given, the icon in bronze and an 8 px gap; then the label in label small, 4 px,
// and the value in title large. Screens place several in a wrapping row.
class OperationsMetric : public QWidget {
    Q_OBJECT

public:
    static constexpr int tileWidth = 190;

    OperationsMetric(const QString& label, const QString& value, const std::optional<QIcon>& icon = std::nullopt,
                     QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    QLabel* value_;
};

} // namespace valtora
