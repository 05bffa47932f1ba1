#pragma once

#include "ui/glyphs/glyph.h"

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace valtora {

// A labelled text field of the access forms: the caption above, then the filled field with its glyph
// at the start. An optional button can sit at the field's end; it is the field's sibling, not its
// child, so that it stays usable while the field is disabled.
class AccessTextField : public QWidget {
    Q_OBJECT

public:
    // `key` becomes the field's objectName, by which screens and tests find it.
    AccessTextField(const QString& key, Glyph glyph, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QLabel* caption() const { return caption_; }
    void setCaption(const QString& caption);
    void setTrailingButton(QAbstractButton* button);

private:
    QLabel* caption_;
    QLineEdit* edit_;
    QWidget* fieldCell_;
};

} // namespace valtora
