#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Orvo::HostTest
{

// A JSON value as the bundle's moduleinfo.json holds them: objects keep their
// keys in file order (duplicates are a parse error), numbers are doubles.
struct JsonValue
{
    enum class Kind
    {
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member named key, or null when this is no object or has none.
    const JsonValue* find(const std::string& key) const;
    std::vector<std::string> keys() const;
};

// Parses strict JSON (RFC 8259; the \u escapes of the Basic Multilingual Plane
// become UTF-8). Throws std::runtime_error naming the offset of the first fault.
JsonValue parseJson(const std::string& text);

} // namespace Orvo::HostTest
