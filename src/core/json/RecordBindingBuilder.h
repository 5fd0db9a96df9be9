// Compiles a record's scene JSON binding. Include this only in a family's <Family>Json.cpp
// (or a test that declares its own records) and write one line per record, inside the
// record's namespace:
//     namespace Orvanti::Core::Effects::Params {
//     ORVANTI_JSON_RECORD(TunnelParams)
//     }
// Every BindingOf<T>() call refers to the function the line defines, so the file is always
// linked and its bindings are registered when the program starts.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace Orvanti::Sequencing::Timeline {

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

// True when `member` is listed in the record's ORVANTI_ASSET_PATHS line.
template <class T>
bool IsListedAssetPath(std::string_view member) {
    if constexpr (requires { OrvantiAssetPaths(static_cast<const T*>(nullptr)); }) {
        std::string_view list = OrvantiAssetPaths(static_cast<const T*>(nullptr));
        while (!list.empty()) {
            const size_t comma = list.find(',');
            std::string_view name = list.substr(0, comma);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            if (name == member) return true;
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
    }
    return false;
}

template <class T>
size_t ListedAssetPathCount() {
    if constexpr (requires { OrvantiAssetPaths(static_cast<const T*>(nullptr)); }) {
        const std::string_view list = OrvantiAssetPaths(static_cast<const T*>(nullptr));
        size_t n = list.empty() ? 0 : 1;
        for (char c : list) n += c == ',' ? 1 : 0;
        return n;
    }
    return 0;
}

template <class T>
RecordBinding MakeBinding() {
    using Core::Effects::Params::MakeParams;
    using Core::Effects::Params::ParamsRecord;
    RecordBinding b;
    b.Name = std::string(Core::Records::TypeName<T>());
    b.Type = typeid(T);
    const T defaults{};
    const json::object written = WriteRecordObject(defaults, WriteContext{TimelineJsonOptions(), {}, true});
    const auto& meta = RecordMeta<T>::Get();
    size_t i = 0, assetPaths = 0;
    boost::mp11::mp_for_each<typename RecordMeta<T>::Members>([&](auto d) {
        using M = std::remove_cvref_t<decltype(defaults.*d.pointer)>;
        JsonMember m;
        m.Name = meta.MemberNames[i];
        m.JsonName = meta.JsonNames[i];
        m.Type = ValueTypeOf<M>();
        m.Optional = IsOptional<M>::value || IsSharedPtr<M>::value;
        m.Default = written.at(meta.JsonNames[i]);
        m.AssetPath = IsListedAssetPath<T>(m.Name);
        if (m.AssetPath) ++assetPaths;
        b.Members.push_back(std::move(m));
        ++i;
    });
    // A misspelt asset-path member would silently stay relative: fail loudly instead.
    if (assetPaths != ListedAssetPathCount<T>())
        throw std::logic_error("ORVANTI_ASSET_PATHS of " + b.Name + " names a member it does not have");
    b.ReadParams = [](const json::value& value, const JsonOptions& options) -> ParamsPtr {
        auto record = ReadRecordTree<T>(value, options);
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

namespace Detail {

template <class T>
const RecordBinding& BindingInstance() {
    static const RecordBinding binding = MakeBinding<T>();
    static const bool added = (TimelineJsonContext::Default().Add(&binding), true);
    (void)added;
    return binding;
}

} // namespace Detail

} // namespace Orvanti::Sequencing::Timeline

// Defines the binding of T (declared by ORVANTI_RECORD) and registers it when the program
// starts. Write it inside the record's namespace.
#define ORVANTI_JSON_RECORD(T)                                                                   \
    const ::Orvanti::Sequencing::Timeline::RecordBinding& OrvantiJsonBinding(const T*) {         \
        return ::Orvanti::Sequencing::Timeline::Detail::BindingInstance<T>();                    \
    }                                                                                            \
    namespace {                                                                                  \
    [[maybe_unused]] const bool ORVANTI_JSON_CAT(kJsonRecordRegistered, __COUNTER__) =             \
        (OrvantiJsonBinding(static_cast<const T*>(nullptr)), true);                              \
    }
#define ORVANTI_JSON_CAT(a, b) ORVANTI_JSON_CAT_(a, b)
#define ORVANTI_JSON_CAT_(a, b) a##b
