#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace valtora {

// A status message of a back-office screen: in the scheme's error colour when `isError`, in the
// success colour otherwise; a tinted box (fill at 10%, 1 px border at 28%, corner radius 12,
// padding 12) with an error or success glyph, a 12 px gap and the message, wrapping as needed. The
// message can be selected and copied.
class StatusNotice : public QWidget {
    Q_OBJECT

public:
    StatusNotice(const QString& message, bool isError, QWidget* parent = nullptr);

    QString message() const;
    bool isError() const { return isError_; }
    void setMessage(const QString& message);
    void setError(bool isError);
    // The colour of the glyph, border and fill (before their opacities).
    QColor tone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Glyph;

    Glyph* glyph_;
    QLabel* message_;
    bool isError_;
};

} // namespace valtora
