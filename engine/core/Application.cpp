// Application.cpp - the process's one application object.
#include "engine/core/Application.h"

namespace engine {

Application::Application() { instance_ = this; }

Application::~Application() {
    if (instance_ == this) instance_ = nullptr;
}

Application* Application::shared() { return instance_; }

}  // namespace engine
