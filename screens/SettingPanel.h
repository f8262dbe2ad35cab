// SettingPanel.h - placeholder until the panel is built.
#pragma once

#include "engine/core/Layer.h"

class SettingPanel : public engine::Layer {
public:
    static SettingPanel* create();
    bool init() override;
};
