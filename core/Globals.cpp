/*
 * Holds the screen size, audio switches and nail selections as plain global variables;
 * resetGlobals() returns each one except the class-name string to its starting value.
 */
#include "core/Globals.h"

engine::Size screenSize{0, 0};
bool isMusicOn = true;
bool isSoundOn = true;
int32_t selected_finger = 1;
int32_t selected_color = 0;
int32_t selected_texture = 0;
bool isShareRunning = false;
const char* AppActivityClassName = "org/veltroma/nailsalon/AppActivity";

void resetGlobals() {
    screenSize = engine::Size{0, 0};
    isMusicOn = true;
    isSoundOn = true;
    selected_finger = 1;
    selected_color = 0;
    selected_texture = 0;
    isShareRunning = false;
}
