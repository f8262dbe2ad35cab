// JniEntry.h - what the native entry point keeps.
#pragma once

#include <jni.h>

// The VM that loaded the library (nullptr before JNI_OnLoad).
JavaVM* veltromaJavaVM();
