/*
 * Wraps one named value as the sole member of a struct that is the call's only parameter.
 */
#include "signin/calls.h"

#include <utility>

namespace qm {

MethodCall oneStructCall(std::string method, std::string member, Value value) {
    return MethodCall{std::move(method),
                      {ValueStruct{Members{Member{std::move(member), std::move(value)}}}}};
}

}  // namespace qm
