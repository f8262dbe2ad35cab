// The native entry point of the Android app and the activity's three native methods.
//
// The activity (Java class org.veltroma.nailsalon.AppActivity, the class path in
// AppActivityClassName) loads this library; JNI_OnLoad then installs the JNI host and creates the
// single GameApplication, which the engine launches once its view is ready. The natives below are
// declared by the activity as `static native void saveShareCallback()` and so on; they may be called
// on any Java thread and only queue the work for the engine's main thread.
#include <jni.h>

#include <memory>
#include <random>

#include "app/android/JniEntry.h"
#include "app/runner/Identity.h"
#include "core/GameApplication.h"
#include "core/GameContext.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "core/SceneFlow.h"
#include "engine/core/Log.h"
#include "host/android/JniHost.h"
#include "playareas/PlayAreas.h"
#include "screens/Screens.h"

namespace {

JavaVM* g_vm = nullptr;

}  // namespace

JavaVM* veltromaJavaVM() { return g_vm; }

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    g_vm = vm;
    // The engine's and the game's contexts and the application object, for the life of the process.
    static auto* engineContext = new engine::Context(engineDef(std::random_device{}()));
    static auto* game = new GameContext();
    ENGINE_TRACE("main: native entry point, creating the application");
    Host::install(std::make_unique<JniHost>(vm, AppActivityClassName));
    registerScreens(game->flow);
    registerPlayAreas(game->flow);
    static GameApplication* app = new GameApplication();
    (void)engineContext;
    (void)app;
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL Java_org_veltroma_nailsalon_AppActivity_saveShareCallback(JNIEnv*, jclass) {
    saveShareCallback();
}

extern "C" JNIEXPORT void JNICALL Java_org_veltroma_nailsalon_AppActivity_resetviewscale(JNIEnv*, jclass) {
    resetviewscale();
}

extern "C" JNIEXPORT void JNICALL Java_org_veltroma_nailsalon_AppActivity_resetviewscale1(JNIEnv*, jclass) {
    resetviewscale1();
}
