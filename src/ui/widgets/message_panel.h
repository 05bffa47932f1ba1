#pragma once

#include "ui/glyphs/glyph.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace valtora {

class GlyphView;

// A notice of the payment and sale dialogs: an icon and a text in a tinted, rounded box; error
// colours when flagged as an error, the theme's neutral colours otherwise. Without a glyph of its
// own it shows the error glyph for an error and the information glyph otherwise.
class MessagePanel : public QWidget {
    Q_OBJECT

public:
    explicit MessagePanel(const QString& text, bool isError = false, std::optional<Glyph> glyph = std::nullopt,
                          QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isError() const { return isError_; }
    void setError(bool isError);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildIcon();

    bool isError_;
    std::optional<Glyph> glyph_;
    GlyphView* icon_ = nullptr;
    QLabel* label_;
};

} // namespace valtora
