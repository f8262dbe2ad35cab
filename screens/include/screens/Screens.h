// Screens.h - the front-end screens (splash, title screen, level selection) as the game's flow
// knows them: their factories, registered by the application at start-up.
#pragma once

class SceneFlow;

// Registers SplashScreen, Main_Screen and Level_Screen.
void registerScreens(SceneFlow& flow);
