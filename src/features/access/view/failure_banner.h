#pragma once

#include "features/access/domain/local_access_state.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace valtora {

// The failure of the registration and sign-in pages: a rounded box tinted with the error colour
// (light fill, stronger border), an error glyph and the message; under it, when given, the detail in
// small selectable text ("local_access_failure_detail") so that it can be copied into a report.
class FailureBanner : public QWidget {
    Q_OBJECT

public:
    explicit FailureBanner(QWidget* parent = nullptr);
    FailureBanner(const QString& message, const std::optional<QString>& detail, QWidget* parent = nullptr);

    void setFailure(const QString& message, const std::optional<QString>& detail);
    QString message() const;
    // "local_access_failure_detail"; hidden when there is no detail.
    QLabel* detailLabel() const { return detail_; }

    // The text of a failure in the active language.
    static QString failureMessage(LocalAccessFailure failure);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_;
    QLabel* detail_;
};

} // namespace valtora
