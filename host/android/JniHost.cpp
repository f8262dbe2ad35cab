/*
 * Calls static Java methods of one class by name and signature, from whichever native thread asks.
 * The public calls go through withStaticMethod, which gets the thread's JNIEnv, a class reference
 * and the method ID, runs the given lambda and clears any exception it left. A missing class or
 * method gives false; true means the lambda ran, even if the Java code threw.
 */
#include "host/android/JniHost.h"

#include "engine/core/Log.h"

namespace {

// Clears a pending exception; true when there was one.
bool clearPending(JNIEnv* env) {
    // An exception left pending would make most further JNI calls on this thread illegal.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A thread this host attached to the VM is detached again when it ends (the VM refuses threads that
// end attached).
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
// vm is set only by env() after it attached the thread, so threads that were attached by others
// are not detached here.
thread_local AttachedThread t_attached;

}  // namespace

JniHost::JniHost(JavaVM* vm, const char* classPath) : vm_(vm), classPath_(classPath ? classPath : "") {
    JNIEnv* e = env();
    if (!e || classPath_.empty()) return;
    // Looked up early because FindClass on a natively attached thread searches the system class
    // loader, which does not know the app's classes. Construct the host on a thread that came from
    // Java.
    jclass local = e->FindClass(classPath_.c_str());
    if (!local) {
        clearPending(e);
        return;
    }
    // A local reference is valid only on this thread and until the native call returns; the global
    // one serves later calls on any thread.
    class_ = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
}

JniHost::~JniHost() {
    if (!class_) return;
    if (JNIEnv* e = env()) e->DeleteGlobalRef(class_);
}

JNIEnv* JniHost::env() const {
    if (!vm_) return nullptr;
    JNIEnv* e = nullptr;
    const jint got = vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (got == JNI_OK) return e;
    // Only a detached thread can be helped by attaching; any other error gives nullptr.
    if (got != JNI_EDETACHED) return nullptr;
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    t_attached.vm = vm_;
    return e;
}

template <class Call>
bool JniHost::withStaticMethod(const char* name, const char* signature, Call&& call) {
    JNIEnv* e = env();
    if (!e) return false;
    // Both branches yield a local reference, so one DeleteLocalRef fits both. Deleting matters on
    // attached native threads, where no return to Java frees the references.
    jclass cls = class_ ? static_cast<jclass>(e->NewLocalRef(class_)) : e->FindClass(classPath_.c_str());
    if (!cls) {
        clearPending(e);
        return false;
    }
    jmethodID method = e->GetStaticMethodID(cls, name, signature);
    if (!method) {
        clearPending(e);   // NoSuchMethodError: a missing method does nothing and says nothing
        e->DeleteLocalRef(cls);
        return false;
    }
    call(e, cls, method);
    if (clearPending(e)) ENGINE_WARN("host method %s threw; the exception was cleared", name);
    e->DeleteLocalRef(cls);
    return true;
}

bool JniHost::BannerLoad() {
    return withStaticMethod("BannerLoad", "()V",
                            [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m); });
}

bool JniHost::showApplovinFullAd(bool& shown) {
    // Set first so that every failure path leaves it false.
    shown = false;
    return withStaticMethod("showApplovinFullAd", "()Z", [&shown](JNIEnv* e, jclass c, jmethodID m) {
        const jboolean r = e->CallStaticBooleanMethod(c, m);
        // After a throw the returned value means nothing, so the exception is checked before it is
        // used.
        shown = !e->ExceptionCheck() && r == JNI_TRUE;
    });
}

bool JniHost::showExitPop() {
    return withStaticMethod("showExitPop", "()V",
                            [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m); });
}

bool JniHost::showLoadingBar() {
    return withStaticMethod("showLoadingBar", "()V",
                            [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m); });
}

bool JniHost::sharePhoto(const std::string& path) {
    return withStaticMethod("sharePhoto", "(Ljava/lang/String;)V", [&path](JNIEnv* e, jclass c, jmethodID m) {
        // NewStringUTF expects modified UTF-8, which encodes characters above U+FFFF differently,
        // so the text is converted here and passed with its length.
        const std::u16string text = toUtf16(path);
        jstring s = e->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
        if (!s) return;   // out of memory: the exception is cleared by the caller
        e->CallStaticVoidMethod(c, m, s);
        e->DeleteLocalRef(s);
    });
}

std::u16string JniHost::toUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    // The bounds test comes first, so a sequence cut off at the end of the text is not read past
    // it.
    auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char b = s[i];
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
            cp = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            cp = (char32_t(b & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) len = 3;   // no overlongs, no surrogates
            else cp = 0xFFFD;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = (char32_t(b & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) | (char32_t(s[i + 2] & 0x3F) << 6) |
                 (s[i + 3] & 0x3F);
            // F0 can still encode too small a value and F4 one above U+10FFFF, so the result is
            // tested too.
            if (cp >= 0x10000 && cp <= 0x10FFFF) len = 4;
            else cp = 0xFFFD;
        }
        // A rejected sequence advances by its first byte only, and the rest is read afresh: ED A0
        // 80, a surrogate, becomes three U+FFFD.
        i += len;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
            // and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}
