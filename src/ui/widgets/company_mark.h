#pragma once

#include <QWidget>

namespace valtora {

// The product mark: a rounded square with a vertical gold-to-bronze gradient holding a storefront
// glyph. Compact (top bar): 42 px with a 24 px glyph; otherwise 52 px with a 28 px glyph.
class CompanyMark : public QWidget {
    Q_OBJECT

public:
    explicit CompanyMark(bool compact = false, QWidget* parent = nullptr);

    bool isCompact() const { return compact_; }
    int side() const { return compact_ ? 42 : 52; }
    int glyphSize() const { return compact_ ? 24 : 28; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool compact_;
};

} // namespace valtora
