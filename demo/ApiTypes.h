#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace talvo::demo {

using Json = nlohmann::ordered_json;

// One request as the routes see it, already stripped of HTTP details.
struct ApiRequest
{
    std::string method;
    std::string path;                         // below /api/v1, e.g. "/warehouse/orders/5"
    std::map<std::string, std::string> query; // the first value of each key
    std::string body;
    std::string authorization; // the Authorization header, empty when absent

    std::string queryValue(const std::string& key) const
    {
        const auto it = query.find(key);
        return it == query.end() ? std::string() : it->second;
    }
};

struct ApiResponse
{
    int status = 200;
    Json body = Json::object();

    static ApiResponse ok(Json body, int status = 200) { return {status, std::move(body)}; }
    // The error body every client screen reads: {"message": ..., "errors": {...}}.
    static ApiResponse error(int status, const std::string& message, Json errors = Json::object())
    {
        Json body = Json::object();
        body["message"] = message;
        body["errors"] = std::move(errors);
        return {status, std::move(body)};
    }
    static ApiResponse fieldError(const std::string& field, const std::string& message)
    {
        Json errors = Json::object();
        errors[field] = Json::array({message});
        return error(422, message, std::move(errors));
    }
    static ApiResponse notFound(const std::string& message = "العنصر المطلوب غير موجود.")
    {
        return error(404, message);
    }
};

} // namespace talvo::demo
