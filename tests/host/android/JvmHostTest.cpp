// The JNI host against a real JVM: a stand-in activity class compiled with javac, the game's
// library loaded by it as the app does, each host call checked on the Java side, the missing-method
// cases, and the three native callbacks called from Java reaching the bridge on the main thread.
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>
#include <thread>

#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "core/GameContext.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "core/Plugins.h"
#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "app/android/JniEntry.h"
#include "host/android/JniHost.h"

namespace {

constexpr const char* kBareClass = "org/veltroma/nailsalon/BareActivity";

struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    bool loaded = false;          // the activity loaded the game's library
    bool entryLine = false;       // JNI_OnLoad wrote its line under "main"
    bool application = false;     // ... and made the application object in its engine context
    std::string error;
};

// One JVM per process (JNI allows no second one), made on first use by the calling thread, which is
// the engine's main thread for these tests.
Jvm& jvm() {
    static Jvm j = [] {
        Jvm r;
        std::string classPath = std::string("-Djava.class.path=") + VELTROMA_JNI_CLASSES;
        JavaVMOption options[] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xcheck:jni"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&r.vm, reinterpret_cast<void**>(&r.env), &args) != JNI_OK) {
            r.error = "JNI_CreateJavaVM failed";
            return r;
        }
        JNIEnv* e = r.env;
        jclass activity = e->FindClass(AppActivityClassName);
        if (!activity) {
            e->ExceptionClear();
            r.error = std::string("no class ") + AppActivityClassName;
            return r;
        }
        jmethodID load = e->GetStaticMethodID(activity, "loadLibrary", "(Ljava/lang/String;)V");
        jstring lib = e->NewStringUTF(VELTROMA_JNI_LIBRARY);
        e->CallStaticVoidMethod(activity, load, lib);
        if (e->ExceptionCheck()) {
            e->ExceptionDescribe();
            e->ExceptionClear();
            r.error = "System.load failed";
            return r;
        }
        e->DeleteLocalRef(lib);
        e->DeleteLocalRef(activity);
        r.loaded = true;
        // The library made the process's engine and game contexts.
        for (const auto& line : engine::logger().traces())
            if (line.rfind("main: ", 0) == 0) r.entryLine = true;
        r.application = engine::Context::current().application() != nullptr;
        return r;
    }();
    return j;
}

class JvmHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Jvm& j = jvm();
        ASSERT_TRUE(j.loaded) << j.error;
        env = j.env;
        activity = env->FindClass(AppActivityClassName);
        ASSERT_NE(activity, nullptr);
        setInt("bannerLoads", 0);
        setInt("fullAdRequests", 0);
        setInt("exitPops", 0);
        setInt("loadingBars", 0);
        setBool("fullAdAnswer", false);
        setBool("throwOnLoadingBar", false);
        jmethodID clear = env->GetMethodID(env->FindClass("java/util/List"), "clear", "()V");
        env->CallVoidMethod(staticObject("sharedPaths", "Ljava/util/List;"), clear);
        ASSERT_FALSE(env->ExceptionCheck());

        // Each case on fresh contexts of its own, above the ones the library made for the process.
        engine_ = std::make_unique<engine::Context>(engine::ContextDef{.designSize = {768, 1024}, .title = "test"});
        game_ = std::make_unique<GameContext>();
        engine::logger().setQuiet(true);
        Host::install(std::make_unique<JniHost>(j.vm, AppActivityClassName));
        CommanBridge::getInstance()->loadPlugins();
    }
    void TearDown() override {
        EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
        env->ExceptionClear();
        game_.reset();
        engine_.reset();
        env->DeleteLocalRef(activity);
    }

    jfieldID field(const char* name, const char* sig) { return env->GetStaticFieldID(activity, name, sig); }
    int getInt(const char* name) { return env->GetStaticIntField(activity, field(name, "I")); }
    void setInt(const char* name, int v) { env->SetStaticIntField(activity, field(name, "I"), v); }
    void setBool(const char* name, bool v) {
        env->SetStaticBooleanField(activity, field(name, "Z"), v ? JNI_TRUE : JNI_FALSE);
    }
    jobject staticObject(const char* name, const char* sig) {
        return env->GetStaticObjectField(activity, field(name, sig));
    }
    int sharedCount() {
        jmethodID size = env->GetMethodID(env->FindClass("java/util/List"), "size", "()I");
        const int n = env->CallIntMethod(staticObject("sharedPaths", "Ljava/util/List;"), size);
        return env->ExceptionCheck() ? -1 : n;
    }
    // The last path the activity's sharePhoto got, as UTF-16.
    std::u16string lastShared() {
        jmethodID last = env->GetStaticMethodID(activity, "last", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(activity, last));
        if (env->ExceptionCheck()) return u"<exception>";
        if (!s) return u"<none>";
        const jchar* chars = env->GetStringChars(s, nullptr);
        std::u16string out(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(s));
        env->ReleaseStringChars(s, chars);
        env->DeleteLocalRef(s);
        return out;
    }
    void callStatic(const char* name) {
        env->CallStaticVoidMethod(activity, env->GetStaticMethodID(activity, name, "()V"));
        ASSERT_FALSE(env->ExceptionCheck());
    }
    void frame() { engine::stage().step(1.0f / 60.0f); }

    JNIEnv* env = nullptr;
    jclass activity = nullptr;
    std::unique_ptr<engine::Context> engine_;
    std::unique_ptr<GameContext> game_;
};

TEST_F(JvmHostTest, LoadingTheLibraryInstallsTheHostAndMakesTheApplication) {
    EXPECT_TRUE(jvm().entryLine);
    EXPECT_EQ(veltromaJavaVM(), jvm().vm);
    EXPECT_TRUE(jvm().application);
}

TEST_F(JvmHostTest, EachBridgeCallReachesItsStaticMethod) {
    CommanBridge* bridge = CommanBridge::getInstance();
    EXPECT_EQ(getInt("bannerLoads"), 1);   // loadPlugins asked for the banner
    bridge->showExitDialog();
    EXPECT_EQ(getInt("exitPops"), 1);
    bridge->showLoadingBar();
    EXPECT_EQ(getInt("loadingBars"), 1);
    bridge->openShareSheet("/data/data/org.veltroma.nailsalon/files/Saved_Image.png");
    EXPECT_EQ(sharedCount(), 1);
    EXPECT_EQ(lastShared(), u"/data/data/org.veltroma.nailsalon/files/Saved_Image.png");
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JvmHostTest, InterstitialResultDecidesThePrompt) {
    CommanBridge* bridge = CommanBridge::getInstance();
    setBool("fullAdAnswer", true);
    bridge->showFullAd();
    EXPECT_EQ(getInt("fullAdRequests"), 1);
    EXPECT_EQ(callLog().count("rating", "show"), 0u);
    setBool("fullAdAnswer", false);
    bridge->showFullAd();
    EXPECT_EQ(getInt("fullAdRequests"), 2);
    EXPECT_EQ(callLog().count("rating", "show"), 1u);
}

// A path is handed over as a new Java string, whatever bytes it holds: UTF-8 outside the BMP as a
// surrogate pair, a byte that is not UTF-8 as U+FFFD.
TEST_F(JvmHostTest, SharePathBecomesAJavaString) {
    Host::activity().sharePhoto("/sdcard/\xF0\x9F\x8E\xA8 h\xC3\xA9llo/Saved_Image.png");
    EXPECT_EQ(lastShared(), u"/sdcard/\U0001F3A8 h\u00E9llo/Saved_Image.png");
    Host::activity().sharePhoto("/sdcard/bad\xFF\xC0\x80/x.png");
    EXPECT_EQ(lastShared(), u"/sdcard/bad\uFFFD\uFFFD\uFFFD/x.png");
    Host::activity().sharePhoto("");
    EXPECT_EQ(lastShared(), u"");
    EXPECT_EQ(sharedCount(), 3);
}

TEST_F(JvmHostTest, MissingMethodsAreSilentNoOps) {
    for (const char* cls : {kBareClass, "org/veltroma/nailsalon/NoSuchActivity"}) {
        SCOPED_TRACE(cls);
        Host::install(std::make_unique<JniHost>(jvm().vm, cls));
        callLog().clear();
        const std::size_t warnings = engine::logger().warningCount();
        HostActivity& host = Host::activity();
        bool shown = true;
        EXPECT_FALSE(host.BannerLoad());             // not static
        EXPECT_FALSE(host.showApplovinFullAd(shown));   // returns void, not boolean
        EXPECT_FALSE(shown);
        EXPECT_FALSE(host.showExitPop());            // not there
        EXPECT_FALSE(host.showLoadingBar());
        EXPECT_FALSE(host.sharePhoto("/x.png"));     // takes an int
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(engine::logger().warningCount(), warnings);

        // The bridge: a missing interstitial counts as none shown, so the prompt comes.
        CommanBridge::getInstance()->showFullAd();
        EXPECT_EQ(callLog().count("rating", "show"), 1u);
        EXPECT_FALSE(env->ExceptionCheck());
    }
    jclass bare = env->FindClass(kBareClass);
    EXPECT_EQ(env->GetStaticIntField(bare, env->GetStaticFieldID(bare, "calls", "I")), 0);
    env->DeleteLocalRef(bare);
}

TEST_F(JvmHostTest, ExceptionThrownByTheHostIsCleared) {
    setBool("throwOnLoadingBar", true);
    EXPECT_TRUE(Host::activity().showLoadingBar());
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(getInt("loadingBars"), 1);
    setBool("throwOnLoadingBar", false);
    CommanBridge::getInstance()->showExitDialog();   // JNI works normally afterwards
    EXPECT_EQ(getInt("exitPops"), 1);
}

// The natives bind by their exported names (nothing is registered by hand) and queue their work
// for the main thread.
TEST_F(JvmHostTest, NativeCallbacksFromJavaReachTheBridgeAtTheNextFrame) {
    frame();
    globals().isShareRunning = true;
    callStatic("saveShareCallback");
    callStatic("resetviewscale");
    EXPECT_TRUE(globals().isShareRunning);   // nothing before the frame
    frame();
    EXPECT_FALSE(globals().isShareRunning);
    EXPECT_FLOAT_EQ(engine::store().getFloat(store_keys::kAdScaleRatio), 0.914f);
    callStatic("resetviewscale1");
    frame();
    EXPECT_FLOAT_EQ(engine::store().getFloat(store_keys::kAdScaleRatio), 1.0f);
}

TEST_F(JvmHostTest, NativeCallbacksFromAJavaThreadArriveInOrder) {
    frame();
    globals().isShareRunning = true;
    const int flushes = engine::store().flushCount();
    constexpr int kRounds = 300;
    jmethodID fromThread = env->GetStaticMethodID(activity, "callBackFromThread", "(I)V");
    env->CallStaticVoidMethod(activity, fromThread, kRounds);   // returns once the thread is done
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(globals().isShareRunning);
    EXPECT_EQ(engine::store().flushCount(), flushes);
    frame();
    EXPECT_FALSE(globals().isShareRunning);
    // Every view-scale callback ran (each stores and flushes), the last one last.
    EXPECT_EQ(engine::store().flushCount(), flushes + 2 * kRounds);
    EXPECT_FLOAT_EQ(engine::store().getFloat(store_keys::kAdScaleRatio), 1.0f);
}

// The game's main thread need not be a Java thread: the host attaches it, and detaches it when it
// ends.
TEST_F(JvmHostTest, CallsFromAThreadTheVmDoesNotKnow) {
    JavaVM* vm = jvm().vm;
    HostActivity* host = &Host::activity();
    bool found = false;
    bool attachedBefore = true;
    std::thread t([&] {
        JNIEnv* e = nullptr;
        attachedBefore = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK;
        found = host->showExitPop();
    });
    t.join();
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(found);
    EXPECT_EQ(getInt("exitPops"), 1);
}

TEST(JniHostText, Utf16Conversion) {
    EXPECT_EQ(JniHost::toUtf16("abc"), u"abc");
    EXPECT_EQ(JniHost::toUtf16("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(JniHost::toUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");   // an encoded surrogate
    EXPECT_EQ(JniHost::toUtf16("\xE2\x82"), u"\uFFFD\uFFFD");              // cut short
    EXPECT_EQ(JniHost::toUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

}  // namespace
