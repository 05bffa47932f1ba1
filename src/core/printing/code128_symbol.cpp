/*
 * Encodes text with zint and converts the resulting vector rectangles into bars measured in
 * modules. A first walk over zint's linked list finds the left and right extremes, which give the
 * size of one module; a second walk rescales each rectangle, and the bars are then sorted.
 */
#include "core/printing/code128_symbol.h"

#include <zint.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace valtora {

namespace {

struct SymbolDeleter {
    // Frees the symbol together with its vector on return and on each throw below.
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

Code128Symbol Code128Symbol::encode(const QString& data)
{
    const QByteArray utf8 = data.toUtf8();
    if (utf8.isEmpty()) throw std::invalid_argument("A Code 128 symbol needs data.");

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) throw std::bad_alloc();
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // Results below ZINT_ERROR are warnings, and the symbol is still usable.
    if (encoded >= ZINT_ERROR) throw std::invalid_argument("The text cannot be encoded as Code 128.");
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || symbol->vector == nullptr) {
        throw std::invalid_argument("The Code 128 symbol could not be laid out.");
    }

    // zint lays the vector out in its own units; the symbol's module count is its width.
    double left = std::numeric_limits<double>::max();
    // With no rectangles, right stays below left and the check after the loop throws.
    double right = std::numeric_limits<double>::lowest();
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next) {
        left = std::min(left, double(rect->x));
        right = std::max(right, double(rect->x + rect->width));
    }
    if (right <= left) throw std::invalid_argument("The Code 128 symbol has no bars.");
    // Bars from 10 to 212 over 101 modules give a unit of 2, so a rectangle at 14, 4 wide, becomes
    // left 2, width 2.
    const double unit = (right - left) / symbol->width;

    Code128Symbol result;
    result.widthModules = symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next) {
        result.bars.append(Bar{(rect->x - left) / unit, rect->width / unit});
    }
    std::sort(result.bars.begin(), result.bars.end(), [](const Bar& a, const Bar& b) { return a.left < b.left; });
    return result;
}

} // namespace valtora
