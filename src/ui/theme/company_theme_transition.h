#pragma once

#include "ui/theme/company_theme.h"

#include <QObject>

class QApplication;
class QVariantAnimation;

namespace valtora {

// Every colour of `from` moved towards `to` by the factor t (0: from, 1: to); fonts and text styles
// are the same in every company theme.
CompanyTheme lerpCompanyTheme(const CompanyTheme& from, const CompanyTheme& to, double t);

// A change of the application's theme, animated over 200 ms: each frame shows the colours between
// the theme shown so far and the new one (the palette and the company colours views paint from),
// and the last frame applies the new theme whole, style sheet included. A change asked for while
// one runs starts from the colours shown at that moment.
class CompanyThemeTransition final : public QObject {
    Q_OBJECT

public:
    static constexpr int durationMs = 200;

    explicit CompanyThemeTransition(QApplication& application, QObject* parent = nullptr);

    void start(const CompanyTheme& target);
    bool isRunning() const;
    QVariantAnimation* animation() const { return animation_; }

signals:
    // After each frame has been shown, with the theme it showed (the last one is the target).
    void frameShown(const valtora::CompanyTheme& theme);
    void finished();

private:
    void show(double t);

    QApplication& application_;
    QVariantAnimation* animation_;
    CompanyTheme from_;
    CompanyTheme to_;
};

} // namespace valtora
