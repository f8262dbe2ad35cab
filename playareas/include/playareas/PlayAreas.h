// PlayAreas.h - the four salon steps as the game's flow knows them: their factories, registered by
// the application at start-up. (The settings panel lives here too, inside every step.)
#pragma once

class SceneFlow;

// Registers PlayArea_1 .. PlayArea_4.
void registerPlayAreas(SceneFlow& flow);
