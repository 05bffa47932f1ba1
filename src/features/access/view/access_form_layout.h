#pragma once

// The layout the two access forms (terminal registration and employee sign-in) share: the intro,
// the two fields, the failure banner and the submit button, top to bottom, on a glass card in the
// company frame, so that both forms keep the same rhythm.

#include "ui/glyphs/glyph.h"

#include <QMargins>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace valtora {

class AccessTextField;
class CompanyAuthFrame;
class FailureBanner;

// A holder that keeps the spacing round a control that comes and goes, so that a hidden control
// leaves no gap: hide the holder (the control's parent widget), not the control.
QWidget* collapsingHolder(QWidget* control, const QMargins& margins);

struct AccessFormParts {
    QLabel* eyebrow;
    QLabel* heading;
    QLabel* explanation;
    AccessTextField* firstField;
    AccessTextField* secondField;
    FailureBanner* banner;
    QPushButton* submit;
};

// Styles the intro labels, names them `objectNamePrefix` followed by "_eyebrow", "_heading" and
// "_explanation", and adds the form's parts to `column` in their order with the form's spacing.
void addAccessForm(QVBoxLayout* column, const QString& objectNamePrefix, const AccessFormParts& parts);

// Puts `content` on a glass card named `cardObjectName`, in the company frame whose hero shows
// `heroGlyph` in gold, and lets the frame fill `page`. The frame's texts are the caller's to set.
CompanyAuthFrame* placeAccessCard(QWidget* page, QWidget* content, const QString& cardObjectName, Glyph heroGlyph);

} // namespace valtora
