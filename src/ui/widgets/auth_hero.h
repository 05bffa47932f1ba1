#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

namespace valtora {

// The hero panel beside the sign-in and registration cards: a rounded dark panel with a diagonal
// gradient from espresso toward bronze; vertically centred and left-aligned, a glyph tile with the
// icon in gold, the headline (display small, white) and the message (body large, faded white, at
// most 560 px wide).
class AuthHero : public QWidget {
    Q_OBJECT

public:
    AuthHero(const QIcon& icon, const QString& headline, const QString& message, QWidget* parent = nullptr);

    void setHeadline(const QString& headline);
    void setMessage(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* glyph_;
    QLabel* headline_;
    QLabel* message_;
};

} // namespace valtora
