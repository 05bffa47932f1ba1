#pragma once

#include <QWidget>

class QVariantAnimation;

namespace valtora {

// An indeterminate circular progress indicator in gold; it turns only while it is visible.
class CompanyProgressIndicator : public QWidget {
    Q_OBJECT

public:
    explicit CompanyProgressIndicator(int diameter = 40, QWidget* parent = nullptr);

    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QVariantAnimation* turn_;
};

} // namespace valtora
