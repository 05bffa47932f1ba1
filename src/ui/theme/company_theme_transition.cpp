/*
 * Fades the application from the theme it currently shows to a new one. start records both ends
 * and runs the animation; each running tick goes through show, which blends the two, makes the
 * blend current and requests repaints. When the animation reaches its end, the finished handler
 * applies the stored target itself instead of a blend.
 */
#include "ui/theme/company_theme_transition.h"

#include <QApplication>
#include <QVariantAnimation>
#include <QWidget>

namespace valtora {

CompanyTheme lerpCompanyTheme(const CompanyTheme& from, const CompanyTheme& to, double t)
{
    const auto mix = [t](const QColor& a, const QColor& b) { return lerpColor(a, b, t); };
    // Starts as a copy, so a colour field added to the theme later keeps its old value through the
    // fade unless it is mixed here too.
    CompanyTheme theme = from;
    CompanyColorScheme& scheme = theme.scheme;
    scheme.primary = mix(from.scheme.primary, to.scheme.primary);
    scheme.onPrimary = mix(from.scheme.onPrimary, to.scheme.onPrimary);
    scheme.secondary = mix(from.scheme.secondary, to.scheme.secondary);
    scheme.onSecondary = mix(from.scheme.onSecondary, to.scheme.onSecondary);
    scheme.error = mix(from.scheme.error, to.scheme.error);
    scheme.onError = mix(from.scheme.onError, to.scheme.onError);
    scheme.surface = mix(from.scheme.surface, to.scheme.surface);
    scheme.onSurface = mix(from.scheme.onSurface, to.scheme.onSurface);
    scheme.outline = mix(from.scheme.outline, to.scheme.outline);
    theme.tokens = from.tokens.lerp(&to.tokens, t);
    theme.ink = mix(from.ink, to.ink);
    theme.scaffoldBackground = mix(from.scaffoldBackground, to.scaffoldBackground);
    theme.warning = mix(from.warning, to.warning);
    return theme;
}

CompanyThemeTransition::CompanyThemeTransition(QApplication& application, QObject* parent)
    : QObject(parent), application_(application), animation_(new QVariantAnimation(this))
{
    animation_->setDuration(durationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // At 50 of the 200 ms the value is 2 * 0.25 * 0.25 = 0.125, not 0.25: the colours ease in and
    // out.
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // valueChanged can also fire on a stopped animation, for example when its start or end
        // value is set; such a value is no frame.
        if (animation_->state() == QAbstractAnimation::Running) show(value.toDouble());
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        applyCompanyTheme(application_, to_);
        for (QWidget* widget : QApplication::allWidgets())
            widget->update();
        emit frameShown(to_);
        emit finished();
    });
}

void CompanyThemeTransition::start(const CompanyTheme& target)
{
    // Stopping midway does not emit finished, so the abandoned target is not applied and the
    // current theme is still the last blend shown. It has to be read before the animation runs
    // again and replaces it.
    animation_->stop();
    from_ = currentCompanyTheme();
    to_ = target;
    animation_->start();
}

bool CompanyThemeTransition::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void CompanyThemeTransition::show(double t)
{
    const CompanyTheme frame = lerpCompanyTheme(from_, to_, t);
    showCompanyThemeColours(application_, frame);
    // Comes after the blend is made current, because widgets read their colours when they paint;
    // update only queues that paint.
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
    emit frameShown(frame);
}

} // namespace valtora
