/*
 * A bare layer: init adds no children, listeners or timers.
 */
#include "screens/SettingPanel.h"

#include "core/SceneSkeleton.h"

SettingPanel* SettingPanel::create() { return createLayer<SettingPanel>(); }

bool SettingPanel::init() { return engine::Layer::init(); }
