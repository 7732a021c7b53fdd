#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// A drug of the service's master catalogue, which a warehouse adds to its stock by its id.
struct MasterProduct
{
    qint64 id = 0;
    QString name;
    std::optional<QString> scientificName;
    std::optional<QString> barcode;
    std::optional<QString> strength;
    std::optional<QString> dosageForm;
    std::optional<QString> packSize;

    static MasterProduct parse(const nlohmann::ordered_json& product);
};

} // namespace talvo
