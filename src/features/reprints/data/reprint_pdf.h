#pragma once

// A reprint rendered to paper: the PDF and the page it was laid out for. The print job is given
// both, so that the printer is asked for exactly this paper.

#include "core/printing/page_format.h"

#include <QByteArray>

namespace valtora {

struct ReprintPdf {
    QByteArray bytes;
    PageFormat format;
};

} // namespace valtora
