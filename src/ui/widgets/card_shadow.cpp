#include "ui/widgets/card_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace valtora::card_shadow {

namespace {

// Beyond this distance from a widget edge, a row or column of the shadow no longer changes along
// the card's straight sides: the gutter, the corner radius and the blur's reach, with room to spare.
constexpr int cornerReach = 72;

// One pass of a sliding box average over a line of alpha values.
void boxBlurLine(const std::vector<int>& in, std::vector<int>& out, int radius)
{
    const int n = static_cast<int>(in.size());
    const int window = 2 * radius + 1;
    long sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += in[std::clamp(i, 0, n - 1)];
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<int>(sum / window);
        sum += in[std::clamp(i + radius + 1, 0, n - 1)] - in[std::clamp(i - radius, 0, n - 1)];
    }
}

// Three box passes each way come close to a Gaussian blur of the alpha mask.
void blurAlpha(std::vector<int>& alpha, int width, int height, int reach)
{
    const int radius = std::max(1, reach / 3);
    std::vector<int> line, blurred;
    for (int pass = 0; pass < 3; ++pass) {
        line.resize(width);
        blurred.resize(width);
        for (int y = 0; y < height; ++y) {
            std::copy_n(alpha.begin() + static_cast<long>(y) * width, width, line.begin());
            boxBlurLine(line, blurred, radius);
            std::copy(blurred.begin(), blurred.end(), alpha.begin() + static_cast<long>(y) * width);
        }
        line.resize(height);
        blurred.resize(height);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) line[y] = alpha[static_cast<long>(y) * width + x];
            boxBlurLine(line, blurred, radius);
            for (int y = 0; y < height; ++y) alpha[static_cast<long>(y) * width + x] = blurred[y];
        }
    }
}

// The piece boundaries along one axis: `pixels` of the tiles split as [0, middle), the middle
// pixel, and (middle, pixels); the same pieces end to end over `length` logical pixels.
struct Split {
    int middle;
    qreal before; // logical length of the first piece
    qreal after;  // logical length of the last piece
};

Split split(int pixels, qreal devicePixelRatio)
{
    const int middle = pixels / 2;
    return {middle, middle / devicePixelRatio, (pixels - middle - 1) / devicePixelRatio};
}

} // namespace

QMargins gutter()
{
    return {blur, blur - offsetY + 2, blur, blur + offsetY + 2};
}

QImage blurred(QSize size, qreal devicePixelRatio, const QColor& colour)
{
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QRect card = QRect(QPoint(0, 0), size).marginsRemoved(gutter());
        const QRectF body = QRectF(card).adjusted(2, 2, -2, 0).translated(0, offsetY);
        painter.drawRoundedRect(body, radius, radius);
    }
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<int> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y) * width + x] = line[x];
    }
    blurAlpha(alpha, width, height, static_cast<int>(std::lround(blur * devicePixelRatio)));

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    const int red = colour.red();
    const int green = colour.green();
    const int blue = colour.blue();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = static_cast<int>(std::lround(alpha[static_cast<size_t>(y) * width + x] * opacity));
            line[x] = qPremultiply(qRgba(red, green, blue, a));
        }
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

QSize Tiles::smallestSize()
{
    return {2 * cornerReach + 1, 2 * cornerReach + 1};
}

const QImage& Tiles::tiles(QSize size, qreal devicePixelRatio, const QColor& colour)
{
    if (tiles_.isNull() || size_ != size || tiles_.devicePixelRatio() != devicePixelRatio || colour_ != colour) {
        tiles_ = blurred(size, devicePixelRatio, colour);
        size_ = size;
        colour_ = colour;
    }
    return tiles_;
}

void Tiles::paint(QPainter& painter, QSize size, qreal devicePixelRatio, const QColor& colour)
{
    if (size.isEmpty()) return;
    // A side shorter than the smallest is blurred at its own length: its pieces then meet 1:1.
    const QImage& image = tiles(size.boundedTo(smallestSize()), devicePixelRatio, colour);
    const Split across = split(image.width(), devicePixelRatio);
    const Split down = split(image.height(), devicePixelRatio);
    // Source pieces in the tiles' pixels, target pieces in the widget's logical pixels.
    const int sourceX[] = {0, across.middle, across.middle + 1, image.width()};
    const int sourceY[] = {0, down.middle, down.middle + 1, image.height()};
    const qreal targetX[] = {0, across.before, size.width() - across.after, qreal(size.width())};
    const qreal targetY[] = {0, down.before, size.height() - down.after, qreal(size.height())};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(targetX[column], targetY[row]), QPointF(targetX[column + 1], targetY[row + 1]));
            const QRectF source(QPointF(sourceX[column], sourceY[row]), QPointF(sourceX[column + 1], sourceY[row + 1]));
            if (target.isEmpty() || source.isEmpty()) continue;
            painter.drawImage(target, image, source);
        }
    }
}

} // namespace valtora::card_shadow
