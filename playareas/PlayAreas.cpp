// The salon steps' factories for the game's flow.
#include "playareas/PlayAreas.h"

#include "PlayArea_1.h"
#include "PlayArea_2.h"
#include "PlayArea_3.h"
#include "PlayArea_4.h"
#include "core/SceneFlow.h"

// Files the address of each step's static createScene under its SceneId, without calling it here,
// so id and class must be paired correctly by hand.
void registerPlayAreas(SceneFlow& flow) {
    flow.add(SceneId::PlayArea_1, &PlayArea_1::createScene);
    flow.add(SceneId::PlayArea_2, &PlayArea_2::createScene);
    flow.add(SceneId::PlayArea_3, &PlayArea_3::createScene);
    flow.add(SceneId::PlayArea_4, &PlayArea_4::createScene);
}
