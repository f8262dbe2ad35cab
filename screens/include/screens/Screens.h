// Screens.h - the front-end screens (splash, title screen, level selection) as the game's flow
// knows them: their factories, registered by the application at start-up.
#pragma once

class SceneFlow;

// The picture the first scene shows (the desktop decodes its page while the window opens).
inline constexpr const char* kSplashImage = "Default1.png";

// Registers SplashScreen, Main_Screen and Level_Screen.
void registerScreens(SceneFlow& flow);
