#pragma once

#include <typeinfo>

namespace qel::ifc::def::schema {

/// `object` as a `Target`, or null, as dynamic_cast gives it. The objects of a schema are nearly always
/// of exactly the class their kind names, so that class is asked first: the cast itself walks the class
/// graph in the runtime library.
template <typename Target, typename Source> Target* objectCast(Source* object) noexcept {
    if (!object)
        return nullptr;
    if (typeid(*object) == typeid(Target))
        return static_cast<Target*>(object);
    return dynamic_cast<Target*>(object);
}

} // namespace qel::ifc::def::schema
