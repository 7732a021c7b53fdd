#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talvo::demo {

// One drug of the generated master catalogue.
struct CatalogProduct
{
    std::string tradeNameAr;
    std::string nameAr;
    std::string scientificNameAr;
    std::string scientificName;
    std::string strength;
    std::string dosageForm;
    std::string packSize;
    std::string manufacturerAr;
    std::optional<std::string> barcode; // local manufacturers often print none
    int unitPriceIqd = 0;
};

// Realistic Arabic seed material: a master catalogue built combinatorially from real generic names, and the
// pharmacies, people and texts the demo data is made of. Everything is a pure function of its index.
class SeedCatalog
{
public:
    // The index-th product; distinct indices give distinct products (and distinct barcodes).
    static CatalogProduct product(std::size_t index);
    // Appends the EAN-13 check digit to twelve digits.
    static std::string ean13(const std::string& twelveDigits);
    static bool isValidEan13(const std::string& code);

    struct Pharmacy
    {
        std::string name;
        std::string address;
        std::string phone;
    };
    static const std::vector<Pharmacy>& pharmacies();
    static const std::vector<std::string>& returnReasons();
    static const std::vector<std::string>& adjustmentReasons();
    static const std::vector<std::string>& shelves();
};

} // namespace talvo::demo
