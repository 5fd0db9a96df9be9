// The scene JSON registry: one RecordBinding per record type that scene JSON carries
// (member list with JSON names, value types and defaults, creator, reader, writer), found
// by C++ type or by record name. Type-erased, so envelope patching can write any ParamsPtr
// to a tree and read it back without knowing its type. A record joins with one line next
// to its ORVANTI_RECORD:
//     ORVANTI_JSON_RECORD(TunnelParams)
// The line is an inline variable, so the binding exists in every program that includes the
// record's header; a binding is also made on first use of BindingOf<T>(), so nothing depends
// on the linker keeping an otherwise unreferenced object file.
#pragma once

#include <boost/json/monotonic_resource.hpp>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/IEffectParams.h"
#include "sequencing/timeline/SceneJson.h"

namespace Orvanti::Sequencing::Timeline {

using Core::Effects::Params::ParamsPtr;

enum class JsonValueType { Bool, Int, Float, String, Enum, JsonElement, Record, Array };

struct JsonMember {
    std::string Name;      // C++ member name
    std::string JsonName;  // scene key
    JsonValueType Type = JsonValueType::Float;
    bool Optional = false; // std::optional / shared pointer: JSON null reads as none
    json::value Default;   // the declared default, as the writer writes it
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

    template <class T>
    static const RecordBinding& Register();

    void Add(const RecordBinding* binding);

private:
    TimelineJsonContext() = default;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, const RecordBinding*> byType_;
    std::vector<const RecordBinding*> ordered_;
};

template <class T>
const RecordBinding& BindingOf() {
    return TimelineJsonContext::Register<T>();
}

namespace Detail {

template <class T>
JsonValueType ValueTypeOf() {
    if constexpr (IsOptional<T>::value) return ValueTypeOf<typename T::value_type>();
    else if constexpr (IsSharedPtr<T>::value) return ValueTypeOf<std::remove_const_t<typename T::element_type>>();
    else if constexpr (std::is_same_v<T, bool>) return JsonValueType::Bool;
    else if constexpr (std::is_floating_point_v<T>) return JsonValueType::Float;
    else if constexpr (std::is_enum_v<T>) return JsonValueType::Enum;
    else if constexpr (std::is_integral_v<T>) return JsonValueType::Int;
    else if constexpr (std::is_same_v<T, std::string>) return JsonValueType::String;
    else if constexpr (std::is_same_v<T, json::value>) return JsonValueType::JsonElement;
    else if constexpr (IsVector<T>::value) return JsonValueType::Array;
    else return JsonValueType::Record;
}

template <class T>
RecordBinding MakeBinding() {
    using Core::Effects::Params::MakeParams;
    using Core::Effects::Params::ParamsRecord;
    RecordBinding b;
    b.Name = std::string(Core::Records::TypeName<T>());
    b.Type = typeid(T);
    const T defaults{};
    const json::object written = WriteRecord(defaults, TimelineJsonOptions());
    const auto& meta = RecordMeta<T>::Get();
    size_t i = 0;
    boost::mp11::mp_for_each<typename RecordMeta<T>::Members>([&](auto d) {
        using M = std::remove_cvref_t<decltype(defaults.*d.pointer)>;
        JsonMember m;
        m.Name = meta.MemberNames[i];
        m.JsonName = meta.JsonNames[i];
        m.Type = ValueTypeOf<M>();
        m.Optional = IsOptional<M>::value || IsSharedPtr<M>::value;
        m.Default = written.at(meta.JsonNames[i]);
        b.Members.push_back(std::move(m));
        ++i;
    });
    b.ReadParams = [](const json::value& value, const JsonOptions& options) -> ParamsPtr {
        auto record = ReadRecord<T>(value, options);
        if (!record) return nullptr;
        return MakeParams(std::move(*record));
    };
    b.WriteParams = [](const Core::Effects::Params::IEffectParams& record, json::object& out, const WriteContext& ctx) {
        const T& value = *static_cast<const T*>(record.RecordPtr());
        const auto& m = RecordMeta<T>::Get();
        out.reserve(m.Count);
        for (size_t k = 0; k < m.Count; ++k) out.emplace(m.JsonNames[k], m.Writers[k](value, ctx));
    };
    b.CreateDefault = []() -> ParamsPtr { return MakeParams(T{}); };
    return b;
}

} // namespace Detail

template <class T>
const RecordBinding& TimelineJsonContext::Register() {
    static const RecordBinding binding = Detail::MakeBinding<T>();
    static const bool added = (Default().Add(&binding), true);
    (void)added;
    return binding;
}

// --- Type-erased record operations used by the loader and envelope patching -----------

// A boxed record written into `out` under its JSON names; false when its type is unregistered.
bool WriteParamsObject(const Core::Effects::Params::IEffectParams& record, json::object& out,
                       const WriteContext& ctx);
// A new boxed record of `binding`'s type read from `value`.
ParamsPtr ReadParamsObject(const RecordBinding& binding, const json::value& value,
                           const JsonOptions& options = TimelineJsonOptions());

} // namespace Orvanti::Sequencing::Timeline

// Registers a record with the scene JSON registry. Place it in the record's namespace,
// right after ORVANTI_RECORD.
#define ORVANTI_JSON_RECORD(T)                                                                 \
    [[maybe_unused]] inline const ::Orvanti::Sequencing::Timeline::RecordBinding&             \
        OrvantiJsonBinding_##T = ::Orvanti::Sequencing::Timeline::TimelineJsonContext::Register<T>();
