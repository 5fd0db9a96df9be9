// The scene JSON registry: one RecordBinding per record type that scene JSON carries
// (member list with JSON names, value types, defaults and asset-path marks, creator,
// reader, writer), found by C++ type or by record name. Type-erased, so envelope patching
// can write any ParamsPtr to a tree and read it back without knowing its type.
// A binding is compiled once, in its family's <Family>Json.cpp (see RecordBindingBuilder.h);
// everyone else only calls BindingOf<T>().
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/IEffectParams.h"
#include "core/json/SceneJson.h"

namespace Orvanti::Sequencing::Timeline {

using Core::Effects::Params::ParamsPtr;

enum class JsonValueType { Bool, Int, Float, String, Enum, JsonElement, Record, Array };

struct JsonMember {
    std::string Name;      // C++ member name
    std::string JsonName;  // scene key
    JsonValueType Type = JsonValueType::Float;
    bool Optional = false; // std::optional / shared pointer: JSON null reads as none
    json::value Default;   // the declared default, as the writer writes it
    bool AssetPath = false; // a file path resolved against the scene's folder (ORVANTI_ASSET_PATHS)
};

class RecordBinding {
public:
    std::string Name;
    std::type_index Type = typeid(void);
    std::vector<JsonMember> Members;

    // Reads a JSON value into a new boxed record; JSON null gives null.
    ParamsPtr (*ReadParams)(const json::value& value, const JsonOptions& options) = nullptr;
    // Writes a boxed record of this type into `out` (which must be empty).
    void (*WriteParams)(const Core::Effects::Params::IEffectParams& record, json::object& out,
                        const WriteContext& ctx) = nullptr;
    ParamsPtr (*CreateDefault)() = nullptr;

    // Member index of a JSON key, without regard to case; -1 when none.
    int FindMember(std::string_view key) const;
    // Plain int / bool members (optional ones excluded), what envelopes round or threshold.
    bool IsIntMember(std::string_view key) const;
    bool IsBoolMember(std::string_view key) const;
};

class TimelineJsonContext {
public:
    static TimelineJsonContext& Default();

    // The binding of a registered type; null for any other type.
    const RecordBinding* GetTypeInfo(std::type_index type) const;
    const RecordBinding* GetTypeInfo(std::string_view recordName) const;
    std::vector<const RecordBinding*> RegisteredRecords() const;

    void Add(const RecordBinding* binding);

private:
    TimelineJsonContext() = default;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, const RecordBinding*> byType_;
    std::vector<const RecordBinding*> ordered_;
};

// The binding of T, compiled once in its family's <Family>Json.cpp (ORVANTI_JSON_RECORD) and
// registered with Default() when the program starts; a record without one fails to link.
template <class T>
const RecordBinding& BindingOf() {
    return OrvantiJsonBinding(static_cast<const T*>(nullptr));
}

// --- Type-erased record operations used by the loader and envelope patching -----------

// A boxed record written into `out` under its JSON names; false when its type is unregistered.
bool WriteParamsObject(const Core::Effects::Params::IEffectParams& record, json::object& out,
                       const WriteContext& ctx);
// A new boxed record of `binding`'s type read from `value`.
ParamsPtr ReadParamsObject(const RecordBinding& binding, const json::value& value,
                           const JsonOptions& options = TimelineJsonOptions());

// ---- Typed reads and writes through the registry (no binding code compiled by the caller)

// A record read from a JSON value: an object fills a default record, null gives none.
template <class T>
std::optional<T> ReadRecord(const json::value& value, const JsonOptions& options = TimelineJsonOptions()) {
    const ParamsPtr boxed = BindingOf<T>().ReadParams(value, options);
    if (!boxed) return std::nullopt;
    return *Core::Effects::Params::ParamsAs<T>(boxed);
}

// Reads a record from scene text; errors carry `source` (usually the file path).
template <class T>
std::optional<T> ReadRecordText(std::string_view text, std::string_view source,
                                const JsonOptions& options = TimelineJsonOptions()) {
    const json::value tree = ParseJson(text, options, source);
    try {
        return ReadRecord<T>(tree, options);
    } catch (const JsonReadError& e) {
        throw e.WithSource(std::string(source));
    }
}

template <class T>
json::object WriteRecord(const T& record, const JsonOptions& options = TimelineJsonOptions(),
                         json::storage_ptr storage = {}, bool shortestFloats = true) {
    json::object out(storage);
    const Core::Effects::Params::ParamsRecord<T> boxed(record);
    BindingOf<T>().WriteParams(boxed, out, WriteContext{options, std::move(storage), shortestFloats});
    return out;
}

// JSON names of a record's members, in declared order.
template <class T>
std::vector<std::string> JsonNamesOf() {
    std::vector<std::string> names;
    for (const JsonMember& m : BindingOf<T>().Members) names.push_back(m.JsonName);
    return names;
}

template <class T>
std::string WriteRecordText(const T& record, const JsonOptions& options = TimelineJsonOptions()) {
    return ToJsonText(json::value(WriteRecord(record, options)));
}

} // namespace Orvanti::Sequencing::Timeline
