/*
 * Supplies the default CloneInto, which throws, so a component can be copied only if its class
 * overrides it.
 */
#include "platform/engine/component.h"

#include <stdexcept>
#include <string>

namespace engine {

Component::~Component() = default;

Component* Component::CloneInto(GameObject& /*target*/) const {
  throw std::logic_error("the component on '" + name() +
                         "' cannot be cloned: derive it from engine::Cloneable<Type, Base>");
}

}  // namespace engine
