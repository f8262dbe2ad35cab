// Application.cpp - the application object, known to the engine context it was made in.
#include "engine/core/Application.h"

#include "engine/core/Context.h"

namespace engine {

Application::Application() {
    if (Context::exists()) Context::current().setApplication(this);
}

Application::~Application() {
    if (Context::exists() && Context::current().application() == this) Context::current().setApplication(nullptr);
}

}  // namespace engine
