#pragma once

#include <QString>
#include <QWidget>

namespace valtora {

// One line of text cut with an ellipsis when it does not fit. Its size hint is the whole text; it
// can shrink to nothing, so the row around it decides its width.
class CompanyElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit CompanyElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Cut at whole sentences instead: the sentences that fit, from the first; when even the first
    // does not fit, its whole words that fit and "…". For a hint whose sentences each say
    // something whole.
    void setCutAtSentences(bool whole);
    // The text as drawn at the current width ("…" at the end when cut mid-text).
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    bool sentences_ = false;
};

} // namespace valtora
