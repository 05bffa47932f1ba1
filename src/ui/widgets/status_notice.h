#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace valtora {

// What a notice tells: that something went well, that something is held or waits for someone
// (money held, a control refused until work is finished), or that something failed.
enum class StatusNoticeKind { success, warning, error };

// A status message of a back-office screen: in the scheme's error colour for an error, the
// theme's warning colour for a warning, the success colour otherwise; a tinted box (fill at 10%,
// 1 px border at 28%, corner radius 12, padding 12) with the kind's glyph, a 12 px gap and the
// message, wrapping as needed. The message can be selected and copied.
class StatusNotice : public QWidget {
    Q_OBJECT

public:
    // An error notice when `isError`, else a success notice.
    StatusNotice(const QString& message, bool isError, QWidget* parent = nullptr);
    StatusNotice(const QString& message, StatusNoticeKind kind, QWidget* parent = nullptr);

    QString message() const;
    StatusNoticeKind kind() const { return kind_; }
    bool isError() const { return kind_ == StatusNoticeKind::error; }
    void setMessage(const QString& message);
    // An error, or else a success.
    void setError(bool isError);
    void setKind(StatusNoticeKind kind);
    // The colour of the glyph, border and fill (before their opacities).
    QColor tone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Glyph;

    Glyph* glyph_;
    QLabel* message_;
    StatusNoticeKind kind_;
};

} // namespace valtora
