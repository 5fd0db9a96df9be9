/*
 * Keeps record bindings both in a hash map keyed by C++ type and in a vector in registration
 * order, behind one shared mutex. Lookups take it shared so they can run together, while Add takes
 * it exclusively. A name lookup scans the vector, so the earliest binding with that name wins. The
 * free read and write helpers only forward to a binding's function pointers; the writer first
 * finds that binding through the record's runtime type.
 */
#include "core/json/TimelineJsonContext.h"

namespace Orvanti::Sequencing::Timeline {

TimelineJsonContext& TimelineJsonContext::Default() {
    // A function-local static, so it is built on the first call and that start-up is thread-safe.
    static TimelineJsonContext instance;
    return instance;
}

void TimelineJsonContext::Add(const RecordBinding* binding) {
    std::unique_lock lock(mutex_);
    // A second binding for a type that is already registered is dropped, so the first one stays
    // and ordered_ holds each type once.
    if (byType_.emplace(binding->Type, binding).second) ordered_.push_back(binding);
}

const RecordBinding* TimelineJsonContext::GetTypeInfo(std::type_index type) const {
    std::shared_lock lock(mutex_);
    const auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const RecordBinding* TimelineJsonContext::GetTypeInfo(std::string_view recordName) const {
    std::shared_lock lock(mutex_);
    for (const RecordBinding* b : ordered_)
        if (b->Name == recordName) return b;
    return nullptr;
}

std::vector<const RecordBinding*> TimelineJsonContext::RegisteredRecords() const {
    std::shared_lock lock(mutex_);
    return ordered_;
}

int RecordBinding::FindMember(std::string_view key) const {
    for (size_t i = 0; i < Members.size(); ++i)
        if (key == Members[i].JsonName) return static_cast<int>(i);
    // The exact pass runs first, so an exact match beats an earlier one that differs only in case.
    // For example, key "Speed" against members "speed", "Speed" gives 1.
    for (size_t i = 0; i < Members.size(); ++i)
        if (Core::Num::EqualsIgnoreCase(key, Members[i].JsonName)) return static_cast<int>(i);
    return -1;
}

bool RecordBinding::IsIntMember(std::string_view key) const {
    const int i = FindMember(key);
    return i >= 0 && Members[i].Type == JsonValueType::Int && !Members[i].Optional;
}

bool RecordBinding::IsBoolMember(std::string_view key) const {
    const int i = FindMember(key);
    return i >= 0 && Members[i].Type == JsonValueType::Bool && !Members[i].Optional;
}

bool WriteParamsObject(const Core::Effects::Params::IEffectParams& record, json::object& out, const WriteContext& ctx) {
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::type_index(record.RecordType()));
    // An unregistered type writes nothing into out.
    if (binding == nullptr) return false;
    binding->WriteParams(record, out, ctx);
    return true;
}

ParamsPtr ReadParamsObject(const RecordBinding& binding, const json::value& value, const JsonOptions& options) {
    return binding.ReadParams(value, options);
}

} // namespace Orvanti::Sequencing::Timeline
