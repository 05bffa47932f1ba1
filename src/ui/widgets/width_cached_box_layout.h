#pragma once

#include <QBoxLayout>
#include <QVarLengthArray>

namespace valtora {

// A box layout that remembers its height for every width it was asked about, until something in it
// changes. Qt's own box layout keeps the answer for the last width only, and a scroll area that sizes
// wrapped text asks for a dozen widths in a row (it narrows its content a pixel at a time to make room
// for its scroll bar): each miss lays the wrapped texts out again. For a widget that stands in a long
// list (a cart row), that work grows with the list on every change of the list; with this layout the
// unchanged rows answer from memory.
class WidthCachedBoxLayout : public QBoxLayout {
public:
    explicit WidthCachedBoxLayout(Direction direction, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

private:
    struct Heights {
        int width;
        int height;
        int minimumHeight;
    };
    const Heights& heightsFor(int width) const;

    // The widths asked since the last change; the oldest goes first when it is full.
    static constexpr qsizetype capacity = 32;
    mutable QVarLengthArray<Heights, capacity> heights_;
    mutable qsizetype oldest_ = 0;
    mutable bool measuring_ = false;
};

} // namespace valtora
