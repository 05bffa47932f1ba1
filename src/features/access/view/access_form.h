#pragma once

// The form both access pages are built on (terminal registration and employee sign-in): on a glass
// card in the company frame, the intro (eyebrow, heading, explanation), two fields, the failure
// banner and the submit button, top to bottom with one rhythm. A page puts its own header above the
// form and its own rows below it, and sets the texts.

#include "features/access/domain/local_access_state.h"
#include "ui/glyphs/glyph.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace valtora {

class AccessSubmitButton;
class AccessTextField;
class CompanyAuthFrame;
class FailureBanner;

// What tells one access form from the other.
struct AccessFormDesign {
    // The intro labels are named this followed by "_eyebrow", "_heading" and "_explanation".
    QString objectNamePrefix;
    QString cardObjectName;
    Glyph heroGlyph;
    // The fields' keys (their objectNames) and glyphs.
    QString firstFieldKey;
    Glyph firstFieldGlyph;
    QString secondFieldKey;
    Glyph secondFieldGlyph;
    Glyph submitGlyph;
};

class AccessForm : public QWidget {
    Q_OBJECT

public:
    FailureBanner* failureBanner() const { return banner_; }
    CompanyAuthFrame* frame() const { return frame_; }

    // A holder that keeps the spacing round a control that comes and goes, so that a hidden control
    // leaves no gap: hide the holder (the control's parent widget), not the control.
    static QWidget* collapsingHolder(QWidget* control, const QMargins& margins);

protected:
    AccessForm(AccessFormDesign design, QWidget* parent);

    // Building, in this order: the page's header into column(), then addForm(), then the page's rows
    // below the form into column(), then placeCard().
    QVBoxLayout* column() const { return column_; }
    void addForm();
    void placeCard();

    // The fields take no input and the button turns while busy; the button also waits while a
    // submission is not allowed.
    void showBusy(bool busy, bool submitAllowed = true);
    // The failure's text in the banner (with the detail, when given), or no banner. When the failure
    // ends a submission (showBusy(true) came before), the control to fix it takes the focus.
    void showFailure(const std::optional<LocalAccessFailure>& failure, const std::optional<QString>& detail);

    // The control that fixes `failure`: by default the first empty field, else the second field.
    // The page takes it as its opening focus too while a failure is shown.
    virtual QWidget* controlToFix(LocalAccessFailure failure) const;
    // The failure shown now, if any (for the opening focus).
    virtual std::optional<LocalAccessFailure> shownFailure() const = 0;

    QLabel* eyebrow_;
    QLabel* heading_;
    QLabel* explanation_;
    AccessTextField* firstField_;
    AccessTextField* secondField_;
    FailureBanner* banner_;
    AccessSubmitButton* submit_;
    CompanyAuthFrame* frame_ = nullptr;

private:
    AccessFormDesign design_;
    QWidget* content_;
    bool busyShown_ = false;
    bool submissionEnded_ = false;
    QVBoxLayout* column_;
};

} // namespace valtora
