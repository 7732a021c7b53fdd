// Arbitrary answer bytes through the answer decoding and the JSON reading rules, as every screen's parser uses
// them: nothing may crash, whatever the service or a proxy sends.

#include "service/ApiClient.h"
#include "service/ApiException.h"
#include "service/DashboardSnapshot.h"
#include "service/JsonRules.h"
#include "service/JsonTypeError.h"
#include "service/LocationServiceError.h"
#include "service/OrderSummary.h"

#include <cstddef>
#include <cstdint>

using namespace talvo;

namespace {

void readMembers(const ordered_json& object)
{
    for (const auto& [key, value] : object.items()) {
        (void)jsonText(value);
        (void)jsonInt(value);
        (void)jsonFlag(value);
        try {
            (void)jsonList(value);
        } catch (const JsonTypeError&) {
        }
        try {
            (void)jsonObject(value);
        } catch (const JsonTypeError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HttpResponse response;
    response.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte picks the status and whether a charset is named, so both paths are explored.
    const int statuses[] = {200, 204, 401, 422, 500};
    response.statusCode = size > 0 ? statuses[data[0] % 5] : 200;
    if (size > 1 && data[1] % 3 == 0) {
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=iso-8859-1")));
    }

    const ordered_json decoded = ApiClient::decodeBody(response);
    (void)ApiClient::errorMessageOf(decoded, QStringLiteral("fallback"));
    readMembers(decoded);
    try {
        (void)ApiClient::successBody(response, QStringLiteral("fallback"));
    } catch (const ApiException&) {
    }
    try {
        (void)ApiClient::strictSuccessBody(response);
    } catch (const LocationServiceError&) {
    }
    try {
        (void)DashboardSnapshot::parse(decoded);
    } catch (const JsonTypeError&) {
    }
    try {
        for (const auto& order : jsonList(decoded, "data")) {
            (void)OrderSummary::parse(order);
        }
    } catch (const JsonTypeError&) {
    }
    return 0;
}
