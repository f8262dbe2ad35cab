// JniHost.h - the host activity on Android: every host method is a static Java method of the
// activity class, looked up by name and JNI signature at each call and called through JNI.
//
// A method that cannot be found (no such name, another signature, not static) is a silent no-op:
// the lookup's NoSuchMethodError is cleared, nothing is called, and the call answers "missing".
// An exception thrown by the Java method is cleared too (it must not stay pending in native code).
// No call leaves a pending Java exception or a leaked local reference behind.
//
// Calls are made on the engine's main thread (on Android the GL thread, a Java thread); a thread the
// VM does not know yet is attached on first use, and detached when it ends.
#pragma once

#include <jni.h>

#include <string>

#include "core/HostActivity.h"

class JniHost : public HostActivity {
public:
    // Finds the activity class now and keeps a global reference to it: call it where the app's class
    // loader is in force (JNI_OnLoad, or a thread that came from Java). When the class cannot be
    // found now, every call looks it up again (and finds nothing if it is still not there).
    JniHost(JavaVM* vm, const char* classPath);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    bool BannerLoad() override;                           // "BannerLoad" "()V"
    bool showApplovinFullAd(bool& shown) override;        // "showApplovinFullAd" "()Z"
    bool showExitPop() override;                          // "showExitPop" "()V"
    bool showLoadingBar() override;                       // "showLoadingBar" "()V"
    bool sharePhoto(const std::string& path) override;    // "sharePhoto" "(Ljava/lang/String;)V"

    // The class was found when the host was made.
    bool hasClass() const { return class_ != nullptr; }

    // UTF-8 text as UTF-16 for a new Java string; bytes that are not UTF-8 become U+FFFD. (JNI's
    // NewStringUTF takes "modified" UTF-8 only, which 4-byte sequences and stray bytes are not.)
    static std::u16string toUtf16(const std::string& utf8);

private:
    JNIEnv* env() const;
    // Looks up the static method; when found, `call` runs with (env, class, method), then the local
    // class reference is released. False when the method is missing.
    template <class Call>
    bool withStaticMethod(const char* name, const char* signature, Call&& call);

    JavaVM* vm_ = nullptr;
    std::string classPath_;
    jclass class_ = nullptr;   // global reference
};
