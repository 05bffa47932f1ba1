#pragma once

// The terminal-sized product file the sales engine and sale screen benchmarks work on: one
// company, the Main Street branch (10) with its terminal 2, a cashier with an open shift, cash and
// card tenders and products numbered from 1, each priced from its number; at an RFID branch, one
// free tag a product. The file is built once in the bench folder and kept while the schema asset's
// fingerprint and the caller's layout name stay the same.

#include <QString>

#include <cstdio>
#include <string>

namespace valtora::bench {

inline std::string eanOf(int product)
{
    return std::to_string(6000000000000LL + product);
}

inline std::string tagOf(int product)
{
    char text[25];
    std::snprintf(text, sizeof text, "E2801170%016X", static_cast<unsigned>(product));
    return text;
}

inline int priceOf(int product)
{
    return 10 + product % 500;
}

// The folder the benchmarks keep their files in (made when missing).
QString benchFolder();
// Removes a database file with its WAL and shared-memory files.
void removeDatabase(const QString& path);

struct SalesCatalogue {
    QString fileName;   // in the bench folder
    std::string layout; // renamed whenever the content changes, so an older file is rebuilt
    const char* name;   // says which benchmark's file is being built
    int products;
    bool rfid; // an RFID branch, with one tag a product
};

// The path of the catalogue's file, built first when it is missing or out of date.
QString ensureSalesCatalogue(const SalesCatalogue& catalogue);

} // namespace valtora::bench
