// The front-end screens' factories for the game's flow.
#include "screens/Screens.h"

#include "Level_Screen.h"
#include "Main_Screen.h"
#include "SplashScreen.h"
#include "core/SceneFlow.h"

void registerScreens(SceneFlow& flow) {
    flow.add(SceneId::SplashScreen, &SplashScreen::createScene);
    flow.add(SceneId::Main_Screen, &Main_Screen::createScene);
    flow.add(SceneId::Level_Screen, &Level_Screen::createScene);
}
